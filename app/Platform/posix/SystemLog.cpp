// The system log through syslog(3): the journal on a systemd desktop, the unified log on macOS.
#include <syslog.h>

#include <mutex>
#include <string>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {
namespace {

class SyslogSystemLog final : public SystemLog {
public:
    void write(std::string_view message) override {
        std::call_once(opened_, [] { openlog("korvane", LOG_PID, LOG_USER); });
        const std::string line = "Korvane: " + std::string(message);
        syslog(LOG_WARNING, "%s", line.c_str());
    }

private:
    std::once_flag opened_;
};

}  // namespace

SystemLog& systemLog() {
    static SyslogSystemLog instance;
    return instance;
}

}  // namespace korvane::Platform

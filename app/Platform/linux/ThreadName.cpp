// The calling thread's name in the kernel's task list (comm): 15 bytes at most.
#include <pthread.h>

#include <string>

#include "app/Platform/Platform.hpp"

namespace korvane::Platform {

void nameThisThread(std::string_view name) {
    const std::string kept(name.substr(0, 15));
    pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace korvane::Platform

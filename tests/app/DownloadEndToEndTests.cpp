// A real download, as a browser-like tool makes it: curl fetches a double-clickable script from a
// loopback web server into this test's Downloads folder and records its origin beside the file;
// the download guard, with its real delays and the platform's folders, reports it once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include "AppTest.hpp"
#include "GuardTestSupport.hpp"
#include "app/Guards/DownloadGuard.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Answers every request with the same script.
class ScriptServer : public QTcpServer {
public:
    ScriptServer() {
        QObject::connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    const QByteArray body = "#!/bin/sh\necho installing\n";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

}  // namespace

TEST(DownloadEndToEnd, CurlDownloadIsReportedOnceWithItsOrigin) {
    const fs::path downloads = Platform::folders().downloads();
    ASSERT_FALSE(downloads.empty());
    fs::create_directories(downloads);
    for (const auto& entry : fs::directory_iterator(downloads)) fs::remove_all(entry.path());

    ScriptServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.serverPort()) + "/install.command";

    DownloadGuard guard;  // the platform's Downloads and Desktop, the spec's delays
    Recorder recorder(guard);
    guard.start();
    ASSERT_TRUE(guard.isRunning());  // the folders are listed and watched

    QProcess curl;
    curl.start("curl", {"--silent", "--show-error", "--xattr", "--output",
                        QString::fromStdString((downloads / "install.command").string()), QString::fromStdString(url)});
    ASSERT_TRUE(waitFor([&] { return curl.state() == QProcess::NotRunning; }, 10000));
    ASSERT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().toStdString();
    QElapsedTimer sinceDownload;
    sinceDownload.start();

    ASSERT_TRUE(recorder.waitForCount(1, 3000)) << "no finding within 3 s of the download's end";
    EXPECT_LE(sinceDownload.elapsed(), 3000);
    spin(2500);  // long enough for a second report to show
    ASSERT_EQ(recorder.reports.size(), 1u) << ::testing::PrintToString(recorder.titles());

    const Finding& finding = recorder.reports[0].finding;
    EXPECT_EQ(finding.source, FindingSource::download);
    EXPECT_EQ(finding.title, "Do not open install.command");
    EXPECT_EQ(finding.path, (downloads / "install.command").string());
    EXPECT_EQ(recorder.reports[0].presentation, Presentation::panel);
    bool namesOrigin = false;
    for (const Signal& signal : finding.signals)
        namesOrigin |= signal.title() == "Downloaded from 127.0.0.1" && signal.detail() == url;
    EXPECT_TRUE(namesOrigin) << ::testing::PrintToString(finding.signals.size());
}

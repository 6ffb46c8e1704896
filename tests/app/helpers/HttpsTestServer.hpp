// A real HTTPS server on the loopback interface for tests, with a certificate authority of its
// own made with the openssl tool at test time. It answers each path with a canned response, can
// stream a body without announcing its length, or read a request and never answer it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <vector>

// A test CA and a server certificate for 127.0.0.1 and localhost, signed by it.
struct TestCertificates {
    std::filesystem::path caFile;  // PEM; what SSL_CERT_FILE names
    std::filesystem::path certificateFile;
    std::filesystem::path keyFile;

    // Runs openssl in `folder`; false when any step fails.
    bool make(const std::filesystem::path& folder) {
        const QString dir = QString::fromStdString(folder.string());
        // Each run waits up to 60 seconds and counts only a normal exit with code 0 as success. A
        // binary that cannot start makes waitForFinished return false.
        const auto run = [&](const QStringList& args) {
            QProcess openssl;
            openssl.setWorkingDirectory(dir);
            openssl.start(QStringLiteral("openssl"), args);
            return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
                   openssl.exitCode() == 0;
        };
        QFile extensions(dir + QStringLiteral("/server.ext"));
        if (!extensions.open(QIODevice::WriteOnly)) return false;
        extensions.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n"
                         "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        extensions.close();
        // && stops at the first failing step. The steps create the CA key and a self-signed CA
        // certificate, then a server key with a signing request, then the CA-signed server
        // certificate, each certificate lasting two days.
        const bool made =
            run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Korvane Test CA", "-addext",
                 "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
            run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) &&
            run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                 "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
        // The paths are set even when a step failed, so callers must check the return value before
        // using the files.
        caFile = folder / "ca.pem";
        certificateFile = folder / "server.pem";
        keyFile = folder / "server.key";
        return made;
    }
};

class HttpsTestServer : public QObject {
public:
    enum class Mode { answer, stream, silent };
    struct Response {
        int status = 200;
        QByteArray body;
        Mode mode = Mode::answer;
        QByteArray location;  // a Location header, for redirects
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray headers;  // the raw header lines
    };

    explicit HttpsTestServer(const TestCertificates& certificates) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(
            QSslCertificate::fromPath(QString::fromStdString(certificates.certificateFile.string())).value(0));
        QFile key(QString::fromStdString(certificates.keyFile.string()));
        // If the key file cannot be opened, the configuration is left without a private key.
        if (key.open(QIODevice::ReadOnly)) ssl.setPrivateKey(QSslKey(&key, QSsl::Ec));
        // Clients are not asked for certificates.
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(ssl);
        // The loop drains every queued connection per signal. QSslServer emits
        // pendingConnectionAvailable once the TLS handshake has completed.
        connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
        });
        // Port 0 lets the system pick a free port, which url() reads back through serverPort().
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return listening_; }
    QString url(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // Routes match the request path exactly, query string included, and a later route for the same
    // path replaces the earlier one.
    void route(const QByteArray& path, Response response) { routes_[path] = std::move(response); }
    const std::vector<Request>& requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket) {
        socket->setParent(this);
        // The buffer is shared by the lambda across readyRead calls, because a request head may
        // arrive in pieces.
        auto buffer = std::make_shared<QByteArray>();
        const auto read = [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // Waits for the blank line that ends the headers.
            if (end < 0) return;
            const QByteArray head = buffer->left(end);
            // Bytes past the head, such as a request body, are discarded along with it.
            buffer->clear();
            const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
            // For example, "GET /a HTTP/1.1" gives method GET and path /a; headers holds the lines
            // after the request line.
            Request request{words.value(0), words.value(1), head.mid(head.indexOf("\r\n") + 2)};
            requests_.push_back(request);
            // Unrouted paths get status 404 with the body "not found".
            respond(socket, routes_.value(request.path, Response{404, "not found", Mode::answer, {}}));
        };
        connect(socket, &QTcpSocket::readyRead, this, read);
        // The request may have arrived with the handshake, before anyone listened.
        if (socket->bytesAvailable() > 0) read();
    }

    static void respond(QTcpSocket* socket, const Response& response) {
        // Silent mode has read the request but never writes or closes, which leaves the client
        // waiting.
        if (response.mode == Mode::silent) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        // Only answer mode sends Content-Length. Stream mode omits it, so the client reads until
        // the connection closes.
        if (response.mode == Mode::answer) head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
        head += "Content-Type: application/json\r\nConnection: close\r\n\r\n";
        socket->write(head + response.body);
        // disconnectFromHost sends pending writes before closing, and the close is what ends a
        // streamed body.
        socket->disconnectFromHost();
    }

    QSslServer server_;
    bool listening_ = false;
    QMap<QByteArray, Response> routes_;
    std::vector<Request> requests_;
};

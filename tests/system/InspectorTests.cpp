#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "app/System/Inspector.hpp"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

const fs::path kTools = fs::path(KORVANE_FIXTURES) / "tools";

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A temporary folder with the stand-in tools' data folder inside; answers are recorded per tool
// and target file name.
class StandIns : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korvane-inspector-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        data = root / "data";
        fs::create_directories(data);
        setenv("KORVANE_STANDIN_DATA", data.c_str(), 1);
        tools = Inspector::Tools::inFolder(kTools);
        tools.temporaryDirectory = root / "tmp";
    }
    void TearDown() override {
        unsetenv("KORVANE_STANDIN_DATA");
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The tool answers for a file named name: text on standard output (out) and standard error (err).
    void answer(const std::string& tool, const std::string& name, int status, const std::string& out,
                const std::string& err = "") {
        write(data / tool / (name + ".status"), std::to_string(status));
        if (!out.empty()) write(data / tool / (name + ".out"), out);
        if (!err.empty()) write(data / tool / (name + ".err"), err);
    }
    static std::string report(const std::string& name) { return slurp(kTools / "reports" / name); }
    std::string calls() const { return slurp(data / "calls.log"); }

    fs::path root, data;
    Inspector::Tools tools;
};

// A plain file; an application bundle with an identifier when one is given.
fs::path makeApp(const fs::path& path, const std::string& identifier = "") {
    fs::create_directories(path / "Contents" / "MacOS");
    if (!identifier.empty())
        write(path / "Contents" / "Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
              "<string>" +
                  identifier + "</string></dict></plist>\n");
    return path;
}

std::string attachPlist(const std::vector<std::string>& entities) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>system-entities</key>\n\t<array>\n";
    for (const std::string& e : entities) out += e;
    return out + "\t</array>\n</dict>\n</plist>\n";
}

std::string volume(const fs::path& mountPoint) {
    return "\t\t<dict>\n\t\t\t<key>content-hint</key>\n\t\t\t<string>Apple_HFS</string>\n\t\t\t<key>dev-entry</key>\n"
           "\t\t\t<string>/dev/disk4s1</string>\n\t\t\t<key>mount-point</key>\n\t\t\t<string>" +
           mountPoint.string() + "</string>\n\t\t\t<key>volume-kind</key>\n\t\t\t<string>hfs</string>\n\t\t</dict>\n";
}

const std::string kPartitionScheme =
    "\t\t<dict>\n\t\t\t<key>content-hint</key>\n\t\t\t<string>GUID_partition_scheme</string>\n"
    "\t\t\t<key>dev-entry</key>\n\t\t\t<string>/dev/disk4</string>\n\t\t</dict>\n";

}  // namespace

TEST_F(StandIns, CodeSignatureFromTheReports) {
    const fs::path app = makeApp(root / "Zoom.app");
    answer("codesign", "Zoom.app", 0, "", report("codesign-developer-id.err"));
    answer("spctl", "Zoom.app", 0, "", report("spctl-notarized.err"));
    SignatureInfo s = Inspector::codeSignature(app, true, tools);
    EXPECT_TRUE(s.isSigned);
    EXPECT_FALSE(s.isAdHoc);
    EXPECT_EQ(s.identifier, "us.zoom.xos");
    EXPECT_EQ(s.teamID, "BJ4HAAB9B3");
    EXPECT_EQ(s.authority, "Developer ID Application: Zoom Video Communications, Inc. (BJ4HAAB9B3)");
    EXPECT_EQ(s.developerName(), "Zoom Video Communications, Inc.");
    EXPECT_EQ(s.gatekeeperAccepted, true);
    EXPECT_EQ(s.notarized, true);
    EXPECT_EQ(calls(), "codesign -dv --verbose=2 " + app.string() + "\nspctl -a -vv -t exec " + app.string() + "\n");

    // Without the Gatekeeper question spctl is not run.
    fs::remove(data / "calls.log");
    s = Inspector::codeSignature(app, false, tools);
    EXPECT_EQ(s.gatekeeperAccepted, std::nullopt);
    EXPECT_EQ(s.notarized, std::nullopt);
    EXPECT_EQ(calls(), "codesign -dv --verbose=2 " + app.string() + "\n");
}

TEST_F(StandIns, CodeSignatureCases) {
    struct Case {
        const char* name;
        int codesignStatus;
        std::string codesign;  // report on standard error; empty: the tool's own "not signed" answer
        int spctlStatus;
        std::string spctl;  // empty: no answer recorded (rejected)
        SignatureInfo expected;
    };
    SignatureInfo adHoc;
    adHoc.isSigned = true;
    adHoc.isAdHoc = true;
    adHoc.identifier = "Setup-55554944a3b2c1d0e9f8a7b6c5d4e3f2a1b0c9d8";
    adHoc.gatekeeperAccepted = false;
    SignatureInfo noTeam;
    noTeam.isSigned = true;
    noTeam.isAdHoc = true;  // neither a team nor an authority
    noTeam.identifier = "com.relay.desktop";
    noTeam.gatekeeperAccepted = false;
    SignatureInfo acceptedNotNotarized;
    acceptedNotNotarized.isSigned = true;
    acceptedNotNotarized.identifier = "us.zoom.xos";
    acceptedNotNotarized.teamID = "BJ4HAAB9B3";
    acceptedNotNotarized.authority = "Developer ID Application: Zoom Video Communications, Inc. (BJ4HAAB9B3)";
    acceptedNotNotarized.gatekeeperAccepted = true;
    acceptedNotNotarized.notarized = false;
    SignatureInfo rejected = acceptedNotNotarized;
    rejected.gatekeeperAccepted = false;
    rejected.notarized = std::nullopt;
    SignatureInfo failedButReported = rejected;

    const std::vector<Case> cases = {
        {"not signed at all", 0, "", 0, "", SignatureInfo::unsignedFile()},
        {"ad hoc", 0, report("codesign-adhoc.err"), 3, "", adHoc},
        {"team not set, no authority", 0, report("codesign-no-team-no-authority.err"), 3, "", noTeam},
        {"accepted without notarization", 0, report("codesign-developer-id.err"), 0,
         report("spctl-accepted-developer-id.err"), acceptedNotNotarized},
        {"rejected", 0, report("codesign-developer-id.err"), 3, report("spctl-rejected.err"), rejected},
        {"failed with a report", 1, report("codesign-developer-id.err"), 3, report("spctl-rejected.err"),
         failedButReported},
        {"failed without a report", 1, "codesign: internal error\n", 0, report("spctl-notarized.err"),
         SignatureInfo::unsignedFile()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "App" + std::to_string(n++) + ".app";
        if (!c.codesign.empty()) answer("codesign", name, c.codesignStatus, "", c.codesign);
        if (!c.spctl.empty()) answer("spctl", name, c.spctlStatus, "", c.spctl);
        EXPECT_EQ(Inspector::codeSignature(makeApp(root / name), true, tools), c.expected);
    }
    // Unsigned code is not shown to Gatekeeper.
    EXPECT_EQ(calls().find("spctl -a -vv -t exec " + (root / "App0.app").string()), std::string::npos);
}

TEST_F(StandIns, PackageSignature) {
    const fs::path pkg = root / "Zoom.pkg";
    write(pkg, "xar!");
    answer("pkgutil", "Zoom.pkg", 0, report("pkgutil-developer-id.out"));
    answer("spctl", "Zoom.pkg", 0, "", "Zoom.pkg: accepted\nsource=Notarized Developer ID\n");
    SignatureInfo expected;
    expected.isSigned = true;
    expected.authority = "Developer ID Installer: Some Company (ABCDE12345)";
    expected.teamID = "ABCDE12345";
    expected.notarized = true;
    expected.gatekeeperAccepted = true;
    EXPECT_EQ(Inspector::packageSignature(pkg, tools), expected);
    EXPECT_NE(calls().find("pkgutil --check-signature " + pkg.string() + "\nspctl -a -vv -t install " + pkg.string()),
              std::string::npos);

    // Signed, Gatekeeper refuses, no notarization line and a certificate without a team.
    answer("pkgutil", "Other.pkg", 0,
           "Package \"Other.pkg\":\n   Status: signed by a certificate trusted by macOS\n   Certificate Chain:\n"
           "\t1. Some (odd) name)(\n\t2. Root\n");
    expected = SignatureInfo{};
    expected.isSigned = true;
    expected.authority = "Some (odd) name)(";
    expected.gatekeeperAccepted = false;
    EXPECT_EQ(Inspector::packageSignature(root / "Other.pkg", tools), expected);

    fs::remove(data / "calls.log");
    EXPECT_EQ(Inspector::packageSignature(root / "Unsigned.pkg", tools), SignatureInfo::unsignedFile());
    EXPECT_EQ(calls(), "pkgutil --check-signature " + (root / "Unsigned.pkg").string() + "\n");
}

TEST_F(StandIns, ToolsThatDoNotExistGiveTheNeutralFacts) {
    Inspector::Tools missing;  // the macOS locations: absent on this system
    missing.codesign = "/no/such/codesign";
    missing.spctl = "/no/such/spctl";
    missing.pkgutil = "/no/such/pkgutil";
    missing.hdiutil = "/no/such/hdiutil";
    EXPECT_EQ(Inspector::codeSignature(makeApp(root / "A.app"), true, missing), SignatureInfo::unsignedFile());
    EXPECT_EQ(Inspector::packageSignature(root / "A.pkg", missing), SignatureInfo::unsignedFile());
    EXPECT_EQ(Inspector::diskImageContents(root / "A.dmg", missing), std::nullopt);

    // Gatekeeper alone missing: not accepted, notarization unknown.
    Inspector::Tools noSpctl = tools;
    noSpctl.spctl = "/no/such/spctl";
    answer("codesign", "B.app", 0, "", report("codesign-developer-id.err"));
    const SignatureInfo s = Inspector::codeSignature(makeApp(root / "B.app"), true, noSpctl);
    EXPECT_EQ(s.gatekeeperAccepted, false);
    EXPECT_EQ(s.notarized, std::nullopt);
}

TEST_F(StandIns, WhereFromsReadsTheOriginAttributes) {
    const fs::path file = root / "Setup.dmg";
    write(file, "x");
    EXPECT_TRUE(Inspector::whereFroms(file).empty());
    const std::string origin = "https://download.example/Setup.dmg";
    if (setxattr(file.c_str(), "user.xdg.referrer.url", "https://page.example/", 21, 0) != 0 && errno == ENOTSUP)
        GTEST_SKIP() << "the file system of " << root << " does not store user extended attributes";
    EXPECT_EQ(Inspector::whereFroms(file), (std::vector<std::string>{"https://page.example/"}));
    ASSERT_EQ(setxattr(file.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0), 0);
    EXPECT_EQ(Inspector::whereFroms(file), (std::vector<std::string>{origin, "https://page.example/"}));
    // An empty value is dropped; a symbolic link leads to the file's attributes.
    ASSERT_EQ(setxattr(file.c_str(), "user.xdg.origin.url", "", 0, 0), 0);
    fs::create_symlink(file, root / "link.dmg");
    EXPECT_EQ(Inspector::whereFroms(root / "link.dmg"), (std::vector<std::string>{"https://page.example/"}));
    EXPECT_TRUE(Inspector::whereFroms(root / "missing.dmg").empty());
}

TEST(Inspector, OriginsStoredAsAPropertyList) {
    using Record = Platform::DownloadOrigins::Record;
    const std::string list = slurp(fs::path(KORVANE_SOURCE_DIR) / "fuzz/corpus/PropertyListFuzz/whereFroms.bin");
    EXPECT_EQ(Inspector::originsFrom(Record{{}, list}),
              (std::vector<std::string>{"https://example.com/file.dmg", "https://example.com/"}));
    const auto xml = [](const std::string& body) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>";
    };
    EXPECT_EQ(
        Inspector::originsFrom(Record{{}, xml("<array><string></string><string>https://a.example/</string></array>")}),
        (std::vector<std::string>{"https://a.example/"}));
    for (const std::string& bad :
         {xml("<array><string>https://a.example/</string><integer>1</integer></array>"), xml("<dict/>"),
          xml("<string>https://a.example/</string>"), std::string("https://a.example/")})
        EXPECT_TRUE(Inspector::originsFrom(Record{{}, bad}).empty()) << bad;
    EXPECT_EQ(Inspector::originsFrom(Record{{"https://a.example/\xFF", ""}, std::nullopt}),
              (std::vector<std::string>{"https://a.example/\xEF\xBF\xBD"}));
}

TEST_F(StandIns, DiskImageContents) {
    // The first volume: an app at the top, one inside a folder and one two folders down (not
    // listed), hidden and plain files (not listed), a bare executable, a script and a package, and
    // a link to a folder of apps outside the image (not followed).
    const fs::path volume1 = root / "tmp" / "dmg.Ab12Cd";
    makeApp(volume1 / "Setup.app", "com.example.setup");
    makeApp(volume1 / "Install" / "Tool.app");
    makeApp(volume1 / "Install" / "Deeper" / "Hidden.app");
    write(volume1 / ".DS_Store", "x");
    write(volume1 / "README.txt", "x");
    write(volume1 / "notes", "x");
    write(volume1 / "installer", "#!/bin/sh\n");
    fs::permissions(volume1 / "installer", fs::perms::owner_all);
    write(volume1 / "Run Me.command", "echo\n");
    write(volume1 / "Extras.pkg", "xar!");
    makeApp(root / "elsewhere" / "Outside.app");
    fs::create_symlink(root / "elsewhere", volume1 / "Applications");
    // The second volume's folder cannot be listed: it does not exist.
    const fs::path volume2 = root / "tmp" / "dmg.Gone";

    const fs::path image = root / "Meeting.dmg";
    write(image, "koly");
    answer("hdiutil-attach", "Meeting.dmg", 0,
           report("hdiutil-license.out") + attachPlist({kPartitionScheme, volume(volume1), volume(volume2)}));
    answer("codesign", "Setup.app", 0, "", report("codesign-adhoc.err"));
    answer("pkgutil", "Extras.pkg", 0, report("pkgutil-developer-id.out"));

    const auto contents = Inspector::diskImageContents(image, tools);
    ASSERT_TRUE(contents);
    std::vector<std::string> names;
    for (const DownloadFacts& f : *contents) names.push_back(f.fileName);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Extras.pkg", "Run Me.command", "Setup.app", "installer.command", "Tool.app"}));
    const DownloadFacts& setup = (*contents)[2];
    EXPECT_EQ(setup.bundleIdentifier, "com.example.setup");
    ASSERT_TRUE(setup.signature);
    EXPECT_TRUE(setup.signature->isAdHoc);
    EXPECT_EQ(setup.signature->gatekeeperAccepted, false);
    EXPECT_EQ(setup.sha256, std::nullopt);
    EXPECT_EQ(setup.contents, std::nullopt);
    EXPECT_EQ((*contents)[0].signature->teamID, "ABCDE12345");
    EXPECT_EQ((*contents)[1].signature, std::nullopt);
    EXPECT_EQ((*contents)[3].signature, std::nullopt);
    EXPECT_EQ((*contents)[4].signature, SignatureInfo::unsignedFile());
    EXPECT_EQ((*contents)[4].bundleIdentifier, std::nullopt);

    const std::string log = calls();
    EXPECT_EQ(log.find("hdiutil attach -nobrowse -readonly -noautoopen -noverify -mountrandom " +
                       (root / "tmp").string() + " -plist " + image.string() + "\n"),
              0u);
    EXPECT_NE(
        log.find("hdiutil detach " + volume1.string() + " -force\nhdiutil detach " + volume2.string() + " -force\n"),
        std::string::npos);
    EXPECT_EQ(slurp(data / "stdin.log"), "Y\n");
    EXPECT_EQ(log.find("Hidden.app"), std::string::npos);
    EXPECT_EQ(log.find("Outside.app"), std::string::npos);
}

TEST_F(StandIns, DiskImagesThatDoNotOpen) {
    const fs::path volume1 = root / "tmp" / "dmg.One";
    makeApp(volume1 / "Setup.app");
    struct Case {
        const char* name;
        int status;
        std::string out;
        std::optional<std::size_t> items;  // nothing: no list
        bool detached;                     // volume1 detached afterwards
    };
    const std::vector<Case> cases = {
        {"attach fails", 1, "", std::nullopt, false},
        {"not a property list", 0, "/dev/disk4\tGUID_partition_scheme\n", std::nullopt, false},
        {"no volume to mount", 0, attachPlist({kPartitionScheme}), 0, false},
        {"system-entities is missing", 0, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", std::nullopt,
         false},
        {"an entity that is no dictionary", 0, attachPlist({volume(volume1), "<string>odd</string>"}), std::nullopt,
         true},
        {"agreement text only, then a list", 0, "Agree? Y\n" + attachPlist({volume(volume1)}), 1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(data / "calls.log");
        const std::string name = "Image" + std::to_string(n++) + ".dmg";
        if (c.status != 1) answer("hdiutil-attach", name, c.status, c.out);
        const auto contents = Inspector::diskImageContents(root / name, tools);
        EXPECT_EQ(contents.has_value(), c.items.has_value());
        if (contents && c.items) {
            EXPECT_EQ(contents->size(), *c.items);
        }
        EXPECT_EQ(calls().find("hdiutil detach " + volume1.string() + " -force") != std::string::npos, c.detached);
    }
}

TEST_F(StandIns, DownloadFacts) {
    const fs::path pkg = root / "Zoom Installer.PKG";
    write(pkg, "abc");
    answer("pkgutil", "Zoom Installer.PKG", 0, report("pkgutil-developer-id.out"));
    DownloadFacts facts = Inspector::downloadFacts(pkg, tools);
    EXPECT_EQ(facts.fileName, "Zoom Installer.PKG");
    EXPECT_EQ(facts.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ASSERT_TRUE(facts.signature);
    EXPECT_EQ(facts.signature->teamID, "ABCDE12345");
    EXPECT_EQ(facts.contents, std::nullopt);

    const fs::path app = makeApp(root / "Relay.app", "com.relay.desktop");
    facts = Inspector::downloadFacts(app, tools);
    EXPECT_EQ(facts.bundleIdentifier, "com.relay.desktop");
    EXPECT_EQ(facts.signature, SignatureInfo::unsignedFile());
    EXPECT_EQ(facts.sha256, std::nullopt);

    const fs::path script = root / "fix.sh";
    write(script, "");
    facts = Inspector::downloadFacts(script, tools);
    EXPECT_EQ(facts.sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(facts.signature, std::nullopt);
    EXPECT_EQ(facts.contents, std::nullopt);

    const fs::path image = root / "Broken.dmg";
    write(image, "x");
    facts = Inspector::downloadFacts(image, tools);
    EXPECT_EQ(facts.contents, std::nullopt);  // the stand-in cannot attach it
    EXPECT_TRUE(facts.sha256);

    facts = Inspector::downloadFacts(root / "gone.zip", tools);
    DownloadFacts gone;
    gone.fileName = "gone.zip";
    EXPECT_EQ(facts, gone);
}

TEST_F(StandIns, DigestSizeLimit) {
    // Sparse files: the limit is decided on the size before anything is read.
    const fs::path atLimit = root / "at-limit.bin";
    const fs::path below = root / "below-limit.bin";
    write(atLimit, "");
    write(below, "");
    fs::resize_file(atLimit, 200'000'000);
    fs::resize_file(below, 199'999'999);
    EXPECT_EQ(Inspector::sha256(atLimit), std::nullopt);
    const auto digest = Inspector::sha256(below);
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->size(), 64u);
    EXPECT_EQ(Inspector::sha256(root), std::nullopt);  // a folder
}

TEST_F(StandIns, AFifoInPlaceOfAFileDoesNotBlock) {
    // An archive can carry a named pipe; one standing for an app's Info.plist must not stop the
    // gathering while it waits for a writer that never comes.
    const fs::path app = makeApp(root / "Relay.app");
    const fs::path fifo = app / "Contents" / "Info.plist";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto facts = std::async(std::launch::async, [&] { return Inspector::downloadFacts(app, tools); });
    if (facts.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "reading a FIFO blocked";
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets the reader go
        if (writer >= 0) ::close(writer);
    }
    EXPECT_EQ(facts.get().bundleIdentifier, std::nullopt);
    EXPECT_EQ(Inspector::sha256(fifo), std::nullopt);
}

TEST_F(StandIns, LaunchItemProgramUnderTheHomeFolder) {
    // home is root/al; root/alice/helper exists too, so "~ice/helper" must not be read as
    // home + "ice/helper".
    const fs::path home = root / "al";
    write(home / "bin" / "helper", "#!/bin/sh\n");
    write(root / "alice" / "helper", "#!/bin/sh\n");
    const auto agent = [&](const std::string& name, const std::string& program) {
        const fs::path plist = root / "agents" / name;
        write(plist, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Program</key><string>" + program +
                         "</string></dict></plist>");
        return plist;
    };
    answer("codesign", "helper", 0, "", report("codesign-developer-id.err"));

    LaunchItemFacts facts = Inspector::launchItemFacts(agent("a.plist", "~/bin/helper"), home.string(), tools);
    EXPECT_EQ(facts.programPath, "~/bin/helper");
    EXPECT_TRUE(facts.programExists);
    ASSERT_TRUE(facts.programSignature);
    EXPECT_EQ(facts.programSignature->teamID, "BJ4HAAB9B3");
    EXPECT_EQ(facts.programSignature->gatekeeperAccepted, std::nullopt);
    EXPECT_EQ(calls(), "codesign -dv --verbose=2 " + (home / "bin" / "helper").string() + "\n");

    facts = Inspector::launchItemFacts(agent("b.plist", "~ice/helper"), home.string(), tools);
    EXPECT_FALSE(facts.programExists);
    EXPECT_EQ(facts.programSignature, std::nullopt);
}

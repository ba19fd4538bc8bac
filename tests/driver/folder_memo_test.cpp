// The files of one run in one folder share what the run read of its TELKA.CFG, and each still
// behaves as if telka had been run on it alone.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/run.h"
#include "system/testing/platform_fault.h"
#include "system/testing/platform_memory.h"
#include "system/platform_wrapper.h"

namespace telka {
namespace {

int run(Platform& fs, std::vector<const char*> args) {
    Console console;
    args.insert(args.begin(), "telka");
    args.push_back(nullptr);
    return run_guarded(static_cast<int>(args.size()) - 1, args.data(), {fs, console});
}

std::string mail(const std::string& tag) {
    std::string message = "DM;SUZUKI;x\r\n";
    while (message.size() < 300) message += "a line of the body of " + tag + "\r\n";
    return message + "*SIG*\r\n/ES\r\n";
}

std::string profile(const std::string& name, const std::string& signature, const std::string& extra = "") {
    return name + "\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n" + signature + "\r\nSIGN_END\r\n" + extra + "END\r\n";
}

// TELKA.CFG's times as whole seconds, which no run may keep anything by: every file reads it
// afresh, as a run of that file alone does.
class ForgetfulConfig final : public PlatformWrapper {
public:
    explicit ForgetfulConfig(Platform& base) : PlatformWrapper(base) {}
    Handle open_read(Handle folder, const std::string& name, Status& st) override {
        Handle h = PlatformWrapper::open_read(folder, name, st);
        if (name.size() >= 9 && name.substr(name.size() - 9) == "TELKA.CFG") config_.insert(h);
        else config_.erase(h);
        return h;
    }
    bool identity_of_open(Handle h, FileIdentity& id, Status& st) override {
        if (!PlatformWrapper::identity_of_open(h, id, st)) return false;
        if (config_.count(h)) id.mtime_nsec = id.ctime_nsec = 0;
        return true;
    }

private:
    std::set<Handle> config_;
};

// A folder of files whose profiles are found, missing, malformed, named first on a signature
// line of another profile or only on the last line, found with warnings, shared by two files,
// and a TELKA.CFG in UTF-8 in another folder.
void put_folder(MemoryPlatform& fs) {
    const std::string warned = "SIGN_02\r\none\r\ntwo\r\nthree\r\nfour\r\nSIGN_END\r\n";
    fs.put("TELKA.CFG", "; profiles for the tests\r\n" + profile("A", "-- a --") + profile("B", "-- b --", warned) +
                            profile("X", "D") + "SIGN_01\r\nnot a profile\r\n" + profile("D", "-- d --") +
                            "F\r\nBOARD_01\r\n99CHAT\r\n-- f --\r\nEND\r\nBOARD_END\r\nEND\r\n" + profile("H", "-- h --") +
                            "E\r\n");
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT", "H.TXT", "H.OLD", "X.TXT"})
        fs.put(name, mail(name));
    // a byte-order mark says UTF-8; the signature is "署名" (Shift-JIS 8F 90 96 BC)
    fs.put("u/TELKA.CFG", "\xEF\xBB\xBF" + profile("P", "\xE7\xBD\xB2\xE5\x90\x8D") + profile("Q", "-- q --"));
    fs.put("u/P.TXT", mail("P"));
    fs.put("u/Q.TXT", mail("Q"));
    fs.put("u/R.TXT", mail("R"));
}

TEST(FolderMemo, EveryFileAsIfRunAlone) {
    const std::vector<std::vector<const char*>> runs = {
        {"-v", "--seed", "7", "A.TXT", "u/P.TXT", "B.TXT", "C.TXT", "D.TXT", "u/R.TXT", "E.TXT", "F.TXT", "G.TXT",
         "H.TXT", "H.OLD", "u/Q.TXT", "X.TXT", "A.TXT"},
        {"-n", "--seed", "3", "F.TXT", "D.TXT", "u/Q.TXT", "B.TXT", "u/P.TXT", "A.TXT"},
        {"--check", "E.TXT", "B.TXT", "C.TXT", "D.TXT", "X.TXT"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[3]);
        MemoryPlatform kept, afresh;
        put_folder(kept);
        put_folder(afresh);
        ForgetfulConfig forgetful(afresh);
        const int status = run(kept, args);
        EXPECT_EQ(status, run(forgetful, args));
        EXPECT_EQ(kept.out, afresh.out);
        EXPECT_EQ(kept.err, afresh.err);
        EXPECT_EQ(kept.paths(), afresh.paths());
        for (const std::string& path : kept.paths()) EXPECT_EQ(kept.bytes(path), afresh.bytes(path)) << path;
        EXPECT_EQ(status, 2);  // the run had its failures to show
    }
}

// Between the first file's rename and the second file, TELKA.CFG is replaced, or edited in place
// at the same size with its modification time moved on or set back: the second file reads the
// new text.
TEST(FolderMemo, TelkaCfgChangedBetweenTwoFiles) {
    enum class Change { replaced, edited, edited_time_set_back };
    for (Change change : {Change::replaced, Change::edited, Change::edited_time_set_back}) {
        SCOPED_TRACE(static_cast<int>(change));
        MemoryPlatform fs;
        const std::string old_cfg = profile("A", "-- old a --") + profile("B", "-- old b --");
        // the same size, its profiles where the other's were
        const std::string new_cfg = profile("B", "-- new b --") + profile("A", "-- new a --");
        ASSERT_EQ(old_cfg.size(), new_cfg.size());
        fs.put("TELKA.CFG", old_cfg);
        fs.put("A.TXT", mail("A"));
        fs.put("B.TXT", mail("B"));
        FaultPlatform paused(fs);
        paused.on_call = [&](const std::string& op, const std::string&, long n) {
            if (op != "rename_over" || n != 1) return false;
            if (change == Change::replaced) {
                fs.put("TELKA.CFG", new_cfg);
            } else {
                MemoryPlatform::File& f = fs.file("TELKA.CFG");
                const std::int64_t mtime = f.mtime;
                f.bytes = new_cfg;
                f.ctime = f.mtime = f.ctime + 1000;
                if (change == Change::edited_time_set_back) f.mtime = mtime;  // as touch -d can
            }
            return false;
        };
        ASSERT_EQ(run(paused, {"-q", "--seed", "1", "A.TXT", "B.TXT"}), 0) << fs.err;
        EXPECT_NE(fs.bytes("A.TXT").find("-- old a --"), std::string::npos);
        EXPECT_NE(fs.bytes("B.TXT").find("-- new b --"), std::string::npos) << fs.bytes("B.TXT");
    }
}

// A failure in the middle of a run leaves that file as it was and the files around it rewritten,
// whether its profile is missing or its rename fails; and the files after it still read what the
// run kept of TELKA.CFG.
TEST(FolderMemo, AFailureInTheMiddleLeavesOnlyThatFile) {
    for (const char* failing : {"missing profile", "rename"}) {
        SCOPED_TRACE(failing);
        MemoryPlatform fs;
        fs.put("TELKA.CFG", profile("A", "-- a --") + profile("B", "-- b --") + profile("C", "-- c --"));
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "M.TXT"}) fs.put(name, mail(name));
        FaultPlatform faults(fs);
        if (std::string(failing) == "rename") faults.fail_at("rename_over", 2);
        const char* middle = std::string(failing) == "rename" ? "B.TXT" : "M.TXT";
        ASSERT_EQ(run(faults, {"-q", "--seed", "1", "A.TXT", middle, "C.TXT"}), std::string(failing) == "rename" ? 1 : 2);
        EXPECT_EQ(fs.bytes(middle), mail(middle));
        EXPECT_NE(fs.bytes("A.TXT").find("-- a --"), std::string::npos);
        EXPECT_NE(fs.bytes("C.TXT").find("-- c --"), std::string::npos);
        EXPECT_EQ(fs.paths(), (std::vector<std::string>{"A.TXT", "B.TXT", "C.TXT", "M.TXT", "TELKA.CFG"}));
        // TELKA.CFG opened once for each file; read whole twice for the first file and once to
        // find every profile, then only from each profile on
        long opened = 0, rewound = 0;
        for (const std::string& call : faults.log) {
            opened += call == "open_read TELKA.CFG";
            rewound += call == "rewind TELKA.CFG";
        }
        EXPECT_EQ(opened, 3);
        EXPECT_EQ(rewound, 2);
    }
}

}  // namespace
}  // namespace telka

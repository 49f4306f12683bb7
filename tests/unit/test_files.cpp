// Files, INI files, the registry, programs and secure mode as game code sees them: the
// text and binary tables with their messages, the number forms, file operations and
// searches, file name parts, INI files written by us and by others, the registry store
// (also damaged), the refusals of secure mode and started programs.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "game/Game_State.h"
#include "library/File_Names.h"
#include "library/File_Numbers.h"
#include "library/Function_File.h"
#include "platform/Platform_Process.h"
#include "platform/Platform_Registry.h"

namespace {

RValue S(const std::string& s) { return RValue::Str(s); }

// Keeps only the part after the last line feed, which drops the header that names the event. With
// no line feed, rfind gives npos and npos + 1 is 0, so the whole message is kept. It always
// answers Ignore.
class CErrorLog : public IErrorWindow {
public:
    std::vector<std::string> messages;
    bool AskAbort(const std::string& message, bool) override {
        messages.push_back(message.substr(message.rfind('\n') + 1));
        return false;
    }
};

// A game in a scratch folder that is also its working directory and its data home (so
// the registry store and the drive folders are the test's own).
class Files : public ::testing::Test {
protected:
    CScratchDir dir;
    std::unique_ptr<RWorkingDir> cwd;
    std::unique_ptr<RGame> game;
    CErrorLog errors;
    std::string oldDataHome;

    // XDG_DATA_HOME is pointed into the scratch folder before the first game is made, so the
    // registry store that game opens is the test's own.
    void SetUp() override {
        oldDataHome = Platform::GetEnv("XDG_DATA_HOME").value_or("");
        setenv("XDG_DATA_HOME", (dir.Path() + "/data").c_str(), 1);
        cwd = std::make_unique<RWorkingDir>(dir.Path());
        NewGame();
    }
    void TearDown() override {
        // The game is destroyed while the scratch folder is still the working directory, so
        // anything it writes on the way out lands there.
        game.reset();
        cwd.reset();
        setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    }
    // Destroying the old game writes what it held open and pending, which lets a new game model
    // the next run. The error window is fixed again, and game id 4242 is the number in the game's
    // registry key.
    void NewGame() {
        game.reset();
        game = std::make_unique<RGame>();
        game->language.errorWindow = &errors;
        game->resources.gameId = 4242;
    }

    // Runs a built-in by name with no instance, the way game code would call it.
    RValue Call(const std::string& name, std::initializer_list<RValue> args = {}) {
        return CallBuiltin(game->language, name, args);
    }
    double Num(const std::string& name, std::initializer_list<RValue> args = {}) { return Call(name, args).real; }
    std::string Text(const std::string& name, std::initializer_list<RValue> args = {}) { return Call(name, args).str.str(); }
    // Hands back the messages gathered so far and empties the list, so each check sees only its
    // own.
    std::vector<std::string> TakeErrors() { return std::exchange(errors.messages, {}); }
    std::vector<std::string> Errors(std::initializer_list<std::string> e) { return e; }
    // What the step loop does for files at the end of each step.
    void EndStep() { FlushGameFiles(game->language, game->files); }
};

using Strings = std::vector<std::string>;

// ---- registration ----

TEST_F(Files, EveryFunctionIsRegisteredWithItsArgumentCount) {
    // -1 marks a built-in that takes a varying number of arguments. disk_free and disk_size are
    // called both with and without one below.
    const std::pair<const char*, int> kFunctions[] = {
        {"file_bin_open", 2}, {"file_bin_rewrite", 1}, {"file_bin_close", 1}, {"file_bin_size", 1},
        {"file_bin_position", 1}, {"file_bin_seek", 2}, {"file_bin_read_byte", 1}, {"file_bin_write_byte", 2},
        {"file_text_open_read", 1}, {"file_text_open_write", 1}, {"file_text_open_append", 1}, {"file_text_close", 1},
        {"file_text_read_string", 1}, {"file_text_read_real", 1}, {"file_text_readln", 1}, {"file_text_eof", 1},
        {"file_text_eoln", 1}, {"file_text_write_string", 2}, {"file_text_write_real", 2}, {"file_text_writeln", 1},
        {"file_open_read", 1}, {"file_open_write", 1}, {"file_open_append", 1}, {"file_close", 0},
        {"file_read_string", 0}, {"file_read_real", 0}, {"file_readln", 0}, {"file_eof", 0}, {"file_eoln", 0},
        {"file_write_string", 1}, {"file_write_real", 1}, {"file_writeln", 0}, {"file_exists", 1},
        {"file_delete", 1}, {"file_rename", 2}, {"file_copy", 2}, {"directory_exists", 1}, {"directory_create", 1},
        {"file_find_first", 2}, {"file_find_next", 0}, {"file_find_close", 0}, {"file_attributes", 2},
        {"filename_name", 1}, {"filename_path", 1}, {"filename_dir", 1}, {"filename_drive", 1}, {"filename_ext", 1},
        {"filename_change_ext", 2}, {"export_include_file", 1}, {"export_include_file_location", 2},
        {"discard_include_file", 1}, {"disk_free", -1}, {"disk_size", -1}, {"execute_program", 3},
        {"execute_shell", 2}, {"parameter_count", 0}, {"parameter_string", 1}, {"environment_get_variable", 1},
        {"registry_write_string", 2}, {"registry_write_real", 2}, {"registry_read_string", 1},
        {"registry_read_real", 1}, {"registry_exists", 1}, {"registry_set_root", 1},
        {"registry_write_string_ext", 3}, {"registry_write_real_ext", 3}, {"registry_read_string_ext", 2},
        {"registry_read_real_ext", 2}, {"registry_exists_ext", 2}, {"ini_open", 1}, {"ini_close", 0},
        {"ini_read_string", 3}, {"ini_read_real", 3}, {"ini_write_string", 3}, {"ini_write_real", 3},
        {"ini_key_exists", 2}, {"ini_section_exists", 1}, {"ini_key_delete", 2}, {"ini_section_delete", 1},
        {"sleep", 1}};
    for (const auto& [name, count] : kFunctions) {
        const int32_t id = game->language.functions.Find(name);
        ASSERT_GE(id, 0) << name;
        EXPECT_EQ(game->language.functions.Entry(id).argumentCount, count) << name;
    }
}

// ---- text files ----

TEST(FileNumbers, TextFileRealsAreWrittenAndReadByTheirRules) {
    // Whole numbers are written without decimals and others with six, always after a space.
    // 0.0000001 gives " 0", and 1.9999999 gives " 1.999999", so digits past the sixth are cut, not
    // rounded.
    const std::pair<double, const char*> kWritten[] = {
        {3, " 3"}, {2.5, " 2.500000"}, {0.0625, " 0.062500"}, {-2.5, " -2.500000"}, {7, " 7"},
        {-0.5, " -0.500000"}, {0.0000001, " 0"}, {1.9999999, " 1.999999"}};
    for (const auto& [x, text] : kWritten) EXPECT_EQ(TextFileReal(x), text) << x;

    // Each case: the text, the numbers read one after the other, what is left unread.
    struct RCase {
        const char* text;
        std::vector<double> values;
        const char* rest;
    };
    // A comma works as the decimal point, two minus signs give 4, and "5-x" stops at the minus.
    // "1.2.5" reads 1.205, so a second point is skipped. A line end stops a read, leaving "\r\n8".
    // "abc" gives 0 and consumes one character.
    const RCase kRead[] = {
        {" 12 -3.5", {12, -3.5}, ""}, {"0,25", {0.25}, ""}, {"--4", {4}, ""}, {"5-x", {5}, "x"},
        {" -0.500000", {-0.5}, ""}, {"1.2.5", {1.205}, ""}, {"\t 7\r\n8", {7, 0}, "\r\n8"}, {"abc", {0}, "bc"}};
    for (const RCase& c : kRead) {
        std::string s = c.text;
        size_t at = 0;
        // peek gives the next byte or -1 at the end, and next moves on, so the reader works on any
        // source of characters.
        auto peek = [&] { return at < s.size() ? static_cast<unsigned char>(s[at]) : -1; };
        auto next = [&] { ++at; };
        for (double v : c.values) EXPECT_DOUBLE_EQ(ReadTextFileReal(peek, next), v) << c.text;
        EXPECT_EQ(s.substr(at), c.rest) << c.text;
    }
}

TEST_F(Files, TextFilesWriteReadAndKeepTheirSlots) {
    // Text file slots are numbered from 1.
    const double f = Num("file_text_open_write", {S("a.txt")});
    EXPECT_EQ(f, 1);
    Call("file_text_write_string", {f, S("hello")});
    // Written through at once.
    EXPECT_EQ(ReadText(dir.File("a.txt")), "hello");
    Call("file_text_write_real", {f, 0.0625});
    Call("file_text_writeln", {f});
    Call("file_text_write_real", {f, 12});
    Call("file_text_write_real", {f, -3.5});
    Call("file_text_close", {f});
    // writeln writes CRLF, and each real carries its leading space, so 12 then -3.5 become " 12
    // -3.500000".
    EXPECT_EQ(ReadText(dir.File("a.txt")), "hello 0.062500\r\n 12 -3.500000");

    const double r = Num("file_text_open_read", {S("a.txt")});
    EXPECT_EQ(r, 1);
    // read_string reads up to the line end and leaves the position in front of it.
    EXPECT_EQ(Text("file_text_read_string", {r}), "hello 0.062500");
    EXPECT_EQ(Num("file_text_eoln", {r}), 1);
    EXPECT_EQ(Text("file_text_read_string", {r}), "");  // the position stays before the line end
    Call("file_text_readln", {r});
    // After readln, reals read one after another across the spaces that separate them.
    EXPECT_EQ(Num("file_text_read_real", {r}), 12);
    EXPECT_EQ(Num("file_text_read_real", {r}), -3.5);
    // At the end of the file, eof and eoln both read 1.
    EXPECT_EQ(Num("file_text_eof", {r}), 1);
    EXPECT_EQ(Num("file_text_eoln", {r}), 1);

    // Append keeps what is there; lone line feeds and carriage returns end lines too.
    const double ap = Num("file_text_open_append", {S("a.txt")});
    // The reading file still holds slot 1, so the append file gets slot 2.
    EXPECT_EQ(ap, 2);
    Call("file_text_write_string", {ap, S("\nlast\rline")});
    Call("file_text_close", {ap});
    // The reading file sees text appended after it was opened. The "\n" and "\r" written there end
    // lines as CRLF does.
    Call("file_text_readln", {r});
    EXPECT_EQ(Text("file_text_read_string", {r}), "last");
    Call("file_text_readln", {r});
    EXPECT_EQ(Text("file_text_read_string", {r}), "line");
    Call("file_text_close", {r});
    // A line longer than any buffer reads whole.
    dir.Write("long.txt", std::string(100000, 'x') + "\r\nend");
    const double l = Num("file_text_open_read", {S("long.txt")});
    EXPECT_EQ(Text("file_text_read_string", {l}), std::string(100000, 'x'));
    Call("file_text_readln", {l});
    EXPECT_EQ(Text("file_text_read_string", {l}), "end");
    Call("file_text_close", {l});
    EXPECT_EQ(TakeErrors(), Strings{});
}

TEST_F(Files, TextFileMistakesGiveTheirMessages) {
    // A missing file gives -1 and no message.
    EXPECT_EQ(Num("file_text_open_read", {S("missing.txt")}), -1);
    EXPECT_EQ(TakeErrors(), Strings{});  // a missing file is no error
    Call("file_text_close", {7});        // a closed slot in range: ignored
    EXPECT_EQ(TakeErrors(), Strings{});
    // Slot 40 is outside the table, so it is reported, while slot 7 lies inside it and is passed
    // over.
    Call("file_text_close", {40});
    EXPECT_EQ(TakeErrors(), Errors({"Trying to close unexisting text file."}));

    const double w = Num("file_text_open_write", {S("w.txt")});
    // Reading from a writing file and asking eof of slot 99 both report "is not opened for
    // reading". Writing to the unopened slot 5 reports that it is not opened for writing.
    Call("file_text_read_string", {w});
    Call("file_text_eof", {99});
    Call("file_text_write_string", {5, S("x")});
    EXPECT_EQ(TakeErrors(), Errors({"File is not opened for reading.", "File is not opened for reading.",
                                    "File not opened for writing."}));
    // The default file's messages differ in wording by function: file_read_string says "not
    // opened", and file_eof says "is not opened".
    Call("file_read_string");
    Call("file_eof");
    Call("file_write_string", {S("x")});
    Call("file_writeln");
    EXPECT_EQ(TakeErrors(), Errors({"File not opened for reading.", "File is not opened for reading.",
                                    "File not opened for writing.", "File not opened for writing."}));

    // A directory is not a file; a name with chr(0) cannot be one.
    mkdir(dir.File("folder").c_str(), 0755);
    // A directory is refused for reading and for writing, each with its own message.
    EXPECT_EQ(Num("file_text_open_read", {S("folder")}), -1);
    EXPECT_EQ(Num("file_text_open_write", {S("folder")}), -1);
    EXPECT_EQ(Num("file_text_open_write", {S(std::string("a\0b", 3))}), -1);
    EXPECT_EQ(TakeErrors(), Errors({"Error opening file for reading.", "Error opening file for writing.",
                                    "A file name cannot contain the character chr(0)."}));

    // Slot 1 is still held by w, so these 31 files fill the table of 32, and the next open is
    // refused.
    for (int i = 2; i <= 32; ++i) Call("file_text_open_write", {S("w" + std::to_string(i) + ".txt")});
    EXPECT_EQ(Num("file_text_open_write", {S("one-too-many.txt")}), -1);
    EXPECT_EQ(TakeErrors(), Errors({"Cannot open another file (maximum exceeded)."}));
}

TEST_F(Files, TheDefaultTextFileIsOneFileAtATime) {
    // Only one default file exists, and its writes are held until it is closed or replaced.
    Call("file_open_write", {S("d.txt")});
    Call("file_write_string", {S("x")});
    Call("file_write_real", {2.5});
    Call("file_writeln");
    Call("file_write_string", {S("y")});
    // Opening for reading closes the written file first, so the "y" written last reaches disk and
    // can be read back.
    Call("file_open_read", {S("d.txt")});  // closes the written file first
    EXPECT_EQ(Text("file_read_string"), "x 2.500000");
    EXPECT_EQ(Num("file_eoln"), 1);
    Call("file_readln");
    EXPECT_EQ(Text("file_read_string"), "y");
    EXPECT_EQ(Num("file_eof"), 1);
    // Append writes after the last line without adding a line end, so -1 follows "y" as " -1".
    Call("file_open_append", {S("d.txt")});
    Call("file_write_real", {-1});
    Call("file_close");
    EXPECT_EQ(ReadText(dir.File("d.txt")), "x 2.500000\r\ny -1");
    // A missing file leaves the default file closed without a message. Only the read that follows
    // is reported.
    Call("file_open_read", {S("nothing.txt")});  // stays closed, no error
    Call("file_read_real");
    EXPECT_EQ(TakeErrors(), Errors({"File not opened for reading."}));
}

// ---- binary files ----

TEST_F(Files, BinaryFilesReadWriteSeekAndTruncate) {
    // Mode 2 opens for reading and writing, and the first slot is 1.
    const double f = Num("file_bin_open", {S("b.bin"), 2});
    EXPECT_EQ(f, 1);
    // 1 and 255 are stored as they are, 263 becomes 7 and -1 becomes 255. 2.5 becomes 2, as the
    // later read shows.
    for (double v : {1.0, 255.0, 256.0 + 7, -1.0, 2.5}) Call("file_bin_write_byte", {f, v});
    EXPECT_EQ(Num("file_bin_size", {f}), 5);
    EXPECT_EQ(Num("file_bin_position", {f}), 5);
    Call("file_bin_seek", {f, 1});
    EXPECT_EQ(Num("file_bin_read_byte", {f}), 255);
    EXPECT_EQ(Num("file_bin_read_byte", {f}), 7);
    EXPECT_EQ(Num("file_bin_read_byte", {f}), 255);
    EXPECT_EQ(Num("file_bin_read_byte", {f}), 2);  // 2.5 rounds to even
    // After four reads the position is at the end, so this write adds a sixth byte.
    Call("file_bin_write_byte", {f, 9});           // writing right after reading
    EXPECT_EQ(Num("file_bin_size", {f}), 6);
    // A read past the end returns 0 and reports once.
    EXPECT_EQ(Num("file_bin_read_byte", {f}), 0);  // past the end
    EXPECT_EQ(TakeErrors(), Errors({"Error reading byte."}));
    Call("file_bin_close", {f});
    EXPECT_EQ(ReadText(dir.File("b.bin")), std::string("\x01\xff\x07\xff\x02\x09", 6));

    // Reopened without truncation; rewrite empties it.
    const double g = Num("file_bin_open", {S("b.bin"), 1});
    // Mode 1 opens for writing only and does not truncate, so the six bytes are still there until
    // rewrite.
    EXPECT_EQ(Num("file_bin_size", {g}), 6);
    Call("file_bin_read_byte", {g});  // open for writing only
    EXPECT_EQ(TakeErrors(), Errors({"Error reading byte."}));
    Call("file_bin_rewrite", {g});
    EXPECT_EQ(Num("file_bin_size", {g}), 0);
    Call("file_bin_close", {g});

    // Mode 0 creates a missing file and cannot write.
    const double h = Num("file_bin_open", {S("new.bin"), 0});
    // Mode 0 makes a missing file but opens it for reading only.
    EXPECT_EQ(h, 1);
    EXPECT_TRUE(Platform::FileExists(dir.File("new.bin")));
    Call("file_bin_write_byte", {h, 1});
    EXPECT_EQ(TakeErrors(), Errors({"Error writing byte."}));
}

TEST_F(Files, BinaryFileTableLimitsAndMistakes) {
    // Slots are handed out in order from 1 up to 32, and the 33rd open is refused.
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(Num("file_bin_open", {S("f" + std::to_string(i)), 1}), i);
    EXPECT_EQ(Num("file_bin_open", {S("f33"), 1}), -1);
    EXPECT_EQ(TakeErrors(), Errors({"Cannot open another file (maximum exceeded)."}));
    Call("file_bin_close", {5});
    // Slot 5 is the lowest free slot after the close, so it is handed out again.
    EXPECT_EQ(Num("file_bin_open", {S("again"), 1}), 5);

    const std::pair<const char*, const char*> kUnopened[] = {
        {"file_bin_rewrite", "Trying to rewrite unopened file."}, {"file_bin_close", "Trying to close unopened file."},
        {"file_bin_size", "File is not opened."}, {"file_bin_position", "File is not opened."},
        {"file_bin_read_byte", "File is not opened."}};
    for (const auto& [fn, message] : kUnopened) {
        // Ids 0 and 33 both lie outside the slots 1 to 32, and each function gives its own message
        // for them.
        for (double id : {0.0, 33.0}) {
            Call(fn, {id});
            EXPECT_EQ(TakeErrors(), Errors({message})) << fn << " " << id;
        }
    }
    Call("file_bin_seek", {40, 0});
    Call("file_bin_write_byte", {-1, 0});
    EXPECT_EQ(TakeErrors(), Errors({"File is not opened.", "File is not opened."}));
    // A negative position on an open file is reported as a seek error.
    Call("file_bin_seek", {1, -5});
    EXPECT_EQ(TakeErrors(), Errors({"Error seeking."}));

    Call("file_bin_close", {1});
    mkdir(dir.File("folder").c_str(), 0755);
    // Slot 1 is freed first, so the refusal comes from the folder and not from a full table.
    EXPECT_EQ(Num("file_bin_open", {S("folder"), 2}), -1);
    EXPECT_EQ(TakeErrors(), Errors({"Error opening binary file."}));
}

// No close is called: destroying the game through NewGame writes all 1000 bytes and creates the
// text file.
TEST_F(Files, FilesLeftOpenAreWrittenWhenTheGameGoes) {
    const double b = Num("file_bin_open", {S("kept.bin"), 1});
    for (int i = 0; i < 1000; ++i) Call("file_bin_write_byte", {b, double(i)});
    Call("file_text_open_write", {S("kept.txt")});
    NewGame();
    EXPECT_EQ(ReadText(dir.File("kept.bin")).size(), 1000u);
    EXPECT_TRUE(Platform::FileExists(dir.File("kept.txt")));
}

TEST_F(Files, AFailedWriteIsAnErrorNamingTheFile) {
    // A file size limit stands in for a full disk.
    struct rlimit old;
    // A 64-byte file size limit makes the writes fail. SIGXFSZ is ignored so that a write past the
    // limit fails instead of ending the process. Both limit and handler are restored before the
    // checks.
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    // Nothing fails while writing. The 100 characters and 100 bytes exceed the limit when
    // FlushGameFiles writes them, and each file gets its own message naming it.
    const double t = Num("file_text_open_write", {S("big.txt")});
    Call("file_text_write_string", {t, S(std::string(100, 'x'))});
    const double b = Num("file_bin_open", {S("big.bin"), 1});
    for (int i = 0; i < 100; ++i) Call("file_bin_write_byte", {b, 1});
    FlushGameFiles(game->language, game->files);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    const Strings e = TakeErrors();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].rfind("Error writing file big.txt: ", 0), 0u) << e[0];
    EXPECT_EQ(e[1].rfind("Error writing file big.bin: ", 0), 0u) << e[1];
}

// ---- files, directories and searches ----

TEST_F(Files, FileOperationsCopyRenameDeleteAndCreate) {
    dir.Write("a.txt", "first");
    dir.Write("b.txt", "second");
    // file_exists ignores letter case.
    EXPECT_EQ(Num("file_exists", {S("A.TXT")}), 1);  // letter case aside
    EXPECT_EQ(Num("file_exists", {S("zz.txt")}), 0);
    // Copying onto an existing file replaces its content.
    Call("file_copy", {S("a.txt"), S("b.txt")});      // replaces
    EXPECT_EQ(ReadText(dir.File("b.txt")), "first");
    // Renaming onto an existing name is refused, so b.txt stays where it is.
    Call("file_rename", {S("b.txt"), S("a.txt")});    // refused: nothing is lost
    EXPECT_TRUE(Platform::FileExists(dir.File("b.txt")));
    Call("file_rename", {S("b.txt"), S("c.txt")});
    EXPECT_FALSE(Platform::FileExists(dir.File("b.txt")));
    EXPECT_EQ(ReadText(dir.File("c.txt")), "first");
    Call("file_delete", {S("c.txt")});
    Call("file_delete", {S("c.txt")});                // silent
    EXPECT_EQ(Num("file_exists", {S("c.txt")}), 0);
    // Backslashes separate folders, and every missing level is created.
    Call("directory_create", {S("x\\y\\z")});
    EXPECT_EQ(Num("directory_exists", {S("x\\y\\z")}), 1);
    EXPECT_EQ(Num("directory_exists", {S("a.txt")}), 0);
    EXPECT_EQ(Num("file_exists", {S("x")}), 0);
    // disk_free works without an argument. A bare letter and a drive path both name a drive, and
    // "?" gives -1.
    EXPECT_GT(Num("disk_free"), 0);
    EXPECT_GE(Num("disk_size", {S("c")}), Num("disk_free", {S("C:\\")}));
    EXPECT_EQ(Num("disk_size", {S("?")}), -1);
    EXPECT_EQ(TakeErrors(), Strings{});
}

TEST_F(Files, AttributesAndSearchesFollowTheBits) {
    dir.Write("one.txt", "");
    dir.Write("Two.TXT", "");
    dir.Write("three.dat", "");
    dir.Write(".hidden.txt", "");
    dir.Write("locked.txt", "");
    // Read-only comes from mode 0444, hidden from the leading dot and directory from the folder.
    // No file here has the system or archive bit.
    chmod(dir.File("locked.txt").c_str(), 0444);
    mkdir(dir.File("sub.txt").c_str(), 0755);
    // fa_readonly 1, fa_hidden 2, fa_sysfile 4, fa_directory 16, fa_archive 32
    const std::pair<const char*, std::vector<double>> kAttributes[] = {
        {"one.txt", {0, 0, 0, 0, 0}}, {"locked.txt", {1, 0, 0, 0, 0}}, {".hidden.txt", {0, 1, 0, 0, 0}},
        {"sub.txt", {0, 0, 0, 1, 0}}};
    const double kBits[] = {1, 2, 4, 16, 32};
    for (const auto& [name, expected] : kAttributes)
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Num("file_attributes", {S(name), kBits[i]}), expected[i]) << name << i;
    EXPECT_EQ(Num("file_attributes", {S("missing"), 1}), -1);

    // Collects names from file_find_first and then file_find_next until an empty name comes back.
    auto all = [&](const std::string& mask, double attr) {
        Strings found;
        for (std::string n = Text("file_find_first", {S(mask), attr}); !n.empty(); n = Text("file_find_next"))
            found.push_back(n);
        return found;
    };
    // With attribute 0, hidden files and folders are left out. Names match whatever their case,
    // and the order ignores letter case, as "Two.TXT" after "one.txt" shows. Adding 2 and 16
    // brings in the hidden file and the folder.
    EXPECT_EQ(all("*.txt", 0), (Strings{"locked.txt", "one.txt", "Two.TXT"}));
    EXPECT_EQ(all("*.txt", 2 + 16), (Strings{".hidden.txt", "locked.txt", "one.txt", "sub.txt", "Two.TXT"}));
    EXPECT_EQ(all("t*.???", 0), (Strings{"three.dat", "Two.TXT"}));
    EXPECT_EQ(all("*.png", 0), Strings{});
    dir.Write("sub.txt/inner.lvl", "");
    // A folder part in the mask, in any case and with a backslash, searches inside that folder.
    EXPECT_EQ(all("SUB.TXT\\*.lvl", 0), Strings{"inner.lvl"});
    EXPECT_EQ(Text("file_find_next"), "");  // exhausted
    // file_find_close ends the search, so file_find_next then returns nothing.
    Text("file_find_first", {S("*.txt"), 0});
    Call("file_find_close");
    EXPECT_EQ(Text("file_find_next"), "");
}

TEST(FileNames, PartsOfWindowsNames) {
    struct RCase {
        const char* name;
        const char* fname;
        const char* path;
        const char* dir;
        const char* drive;
        const char* ext;
    };
    // The UNC root counts as the drive, and a name of only a server and share splits at the share.
    // A leading backslash alone has no drive. A "." with nothing after it is an extension of its
    // own.
    const RCase kCases[] = {
        {"C:\\games\\save.dat", "save.dat", "C:\\games\\", "C:\\games", "C:", ".dat"},
        {"C:\\file", "file", "C:\\", "C:\\", "C:", ""},
        {"C:\\dir.x\\file", "file", "C:\\dir.x\\", "C:\\dir.x", "C:", ""},
        {"D:readme.txt", "readme.txt", "D:", "D:", "D:", ".txt"},
        {"\\\\server\\share\\dir\\a.b.c", "a.b.c", "\\\\server\\share\\dir\\", "\\\\server\\share\\dir",
         "\\\\server\\share", ".c"},
        {"\\\\server\\share", "share", "\\\\server\\", "\\\\server", "\\\\server\\share", ""},
        {"\\top.txt", "top.txt", "\\", "\\", "", ".txt"},
        {"a/b/c.txt", "a/b/c.txt", "", "", "", ".txt"},  // "/" does not delimit here
        {"plain", "plain", "", "", "", ""},
        {"x.", "x.", "", "", "", "."},
    };
    for (const RCase& c : kCases) {
        EXPECT_EQ(FileNameName(c.name), c.fname) << c.name;
        EXPECT_EQ(FileNamePath(c.name), c.path) << c.name;
        EXPECT_EQ(FileNameDir(c.name), c.dir) << c.name;
        EXPECT_EQ(FileNameDrive(c.name), c.drive) << c.name;
        EXPECT_EQ(FileNameExt(c.name), c.ext) << c.name;
    }
    // Only the last extension is replaced, a dot in a folder name is not one, and an empty
    // extension removes it.
    EXPECT_EQ(FileNameChangeExt("a.txt", ".dat"), "a.dat");
    EXPECT_EQ(FileNameChangeExt("C:\\dir.x\\file", ".ini"), "C:\\dir.x\\file.ini");
    EXPECT_EQ(FileNameChangeExt("a.b.c", ""), "a.b");
    // "*.*" matches a name without a dot, matching ignores case and "**" matches the empty name.
    const std::pair<const char*, const char*> kMatches[] = {{"*.*", "noext"}, {"*.TXT", "a.txt"}, {"a?c", "abc"},
                                                           {"*a*b", "xxaxxb"}, {"**", ""}};
    for (const auto& [mask, name] : kMatches) EXPECT_TRUE(MaskMatches(mask, name)) << mask << " " << name;
    // A mask must match the whole name, "?" needs exactly one character, and "*" parts must match
    // in order.
    const std::pair<const char*, const char*> kMisses[] = {{"*.txt", "a.txt.bak"}, {"a?c", "ac"}, {"*a*b", "xxbxa"}};
    for (const auto& [mask, name] : kMisses) EXPECT_FALSE(MaskMatches(mask, name)) << mask << " " << name;
}

// ---- INI files ----

TEST(FileNumbers, IniTextToRealAndBack) {
    // "+2" and " 3" give 0, so a leading plus or space stops the read. A second point or E ends
    // the number, as "4.5.6" gives 4.5. Two minus signs cancel in the number and in its exponent,
    // so "1E--2" gives 100. Trailing text is ignored.
    const std::pair<const char*, double> kCases[] = {
        {"2.5E2", 250}, {"-1,5", -1.5}, {"+2", 0}, {"", 0}, {"abc", 0}, {" 3", 0}, {"1e-2", 0.01},
        {"4.5.6", 4.5}, {"2E2E3", 200}, {"--3", 3}, {"1E--2", 100}, {"7x", 7}};
    for (const auto& [text, value] : kCases) EXPECT_DOUBLE_EQ(IniTextToReal(text), value) << text;
    // IniRealText's output, read back by IniTextToReal, must give the same value that std::stod
    // gives for it.
    for (double x : {0.0, 1.0, -2.5, 0.1, 1e-5, 123456789012345.0, 1e20, -3.25e-12, 2.0 / 3})
        EXPECT_DOUBLE_EQ(IniTextToReal(IniRealText(x)), std::stod(IniRealText(x))) << IniRealText(x);
    // Large and small values use a capital E with no plus sign and no leading zeros in the
    // exponent.
    EXPECT_EQ(IniRealText(1e20), "1E20");
    EXPECT_EQ(IniRealText(0.00001), "1E-5");
    EXPECT_EQ(IniRealText(2.5), "2.5");
}

TEST_F(Files, IniFilesAreReadAndWrittenAsProfileFiles) {
    // Written by another program: a byte-order mark, line feeds only, comments, spaces
    // and quotes, two sections of one name and a last line without an end.
    dir.Write("cfg.ini", "\xEF\xBB\xBF; settings\n[Video]\nwidth = 640 \n\n[audio]\nvolume=\"0.5\"\n"
                         "[VIDEO]\nwidth=800\nname=last");
    Call("ini_open", {S("cfg.ini")});
    // Names ignore case, and spaces and quotes around a value are removed. Lookup stops at the
    // first section of a name: width is 640, not 800, and "name" in the second [VIDEO] is never
    // found.
    const std::pair<std::pair<const char*, const char*>, const char*> kStrings[] = {
        {{"video", "WIDTH"}, "640"}, {{"Audio", "volume"}, "0.5"}, {{"video", "name"}, "none"}, {{"sound", "x"}, "none"}};
    for (const auto& [where, value] : kStrings)
        EXPECT_EQ(Text("ini_read_string", {S(where.first), S(where.second), S("none")}), value) << where.second;
    EXPECT_EQ(Num("ini_read_real", {S("video"), S("width"), 1}), 640);
    EXPECT_EQ(Num("ini_read_real", {S("video"), S("height"), 2.5}), 2.5);
    EXPECT_EQ(Num("ini_key_exists", {S("AUDIO"), S("Volume")}), 1);
    EXPECT_EQ(Num("ini_key_exists", {S("audio"), S("missing")}), 0);
    EXPECT_EQ(Num("ini_section_exists", {S("Audio")}), 1);

    // Writes go to the first section of a name and keep its spelling. A new key is added at the
    // end of its section, and a new section at the end of the file. Deleting a missing key changes
    // nothing.
    Call("ini_write_real", {S("Video"), S("width"), 1024});
    Call("ini_write_string", {S("audio"), S("music"), S("on")});
    Call("ini_write_real", {S("Player"), S("score"), 12.5});
    Call("ini_key_delete", {S("video"), S("nothing")});
    EndStep();
    // The whole file is rewritten with CRLF line ends. The mark, the comment and the untouched
    // quoted line stay as they were. The rewritten width line loses its spaces, and the last line
    // gains a line end.
    EXPECT_EQ(ReadText(dir.File("cfg.ini")),
              "\xEF\xBB\xBF; settings\r\n[Video]\r\nwidth=1024\r\n\r\n[audio]\r\nvolume=\"0.5\"\r\nmusic=on\r\n"
              "[VIDEO]\r\nwidth=800\r\nname=last\r\n[Player]\r\nscore=12.5\r\n");
    // Deleting a section removes only the first of that name, with its blank line, so the second
    // [VIDEO] stays.
    Call("ini_key_delete", {S("audio"), S("volume")});
    Call("ini_section_delete", {S("video")});
    EndStep();
    EXPECT_EQ(ReadText(dir.File("cfg.ini")),
              "\xEF\xBB\xBF; settings\r\n[audio]\r\nmusic=on\r\n[VIDEO]\r\nwidth=800\r\nname=last\r\n"
              "[Player]\r\nscore=12.5\r\n");
    EXPECT_EQ(Num("ini_read_real", {S("player"), S("score"), 0}), 12.5);
    // A read gives at most 2047 characters, even when the 3000-character default is all there is.
    EXPECT_EQ(Text("ini_read_string", {S("p"), S("k"), S(std::string(3000, 'x'))}).size(), 2047u);

    // A change made by another program is seen at the next call.
    dir.Write("cfg.ini", "[a]\nk=changed\n");
    // Every read checks the file again, so a change made outside is seen with no new ini_open.
    EXPECT_EQ(Text("ini_read_string", {S("a"), S("k"), S("")}), "changed");
    EXPECT_EQ(TakeErrors(), Strings{});
}

TEST_F(Files, IniFilesLiveInTheWorkingDirectoryOnly) {
    // Without ini_open, reads, writes and deletes each report their own message.
    Call("ini_read_string", {S("a"), S("b"), S("c")});
    Call("ini_write_real", {S("a"), S("b"), 1});
    Call("ini_section_delete", {S("a")});
    // A name with a folder part, in either kind of separator, is refused.
    Call("ini_open", {S("sub\\cfg.ini")});
    Call("ini_open", {S("sub/cfg.ini")});
    EXPECT_EQ(TakeErrors(), Errors({"Trying to read from undefined INI file", "Trying to write to undefined INI file",
                                    "Trying to change undefined INI file",
                                    "INI files must be located in the same directory as the program",
                                    "INI files must be located in the same directory as the program"}));
    // Opening a missing file creates nothing. It appears only once a write has been flushed.
    Call("ini_open", {S("new.ini")});
    EXPECT_FALSE(Platform::FileExists(dir.File("new.ini")));  // created at the first write
    Call("ini_write_string", {S("s"), S("k"), S("v")});
    EndStep();
    EXPECT_EQ(ReadText(dir.File("new.ini")), "[s]\r\nk=v\r\n");
    // ini_close forgets the file, so the next call reports the missing INI file.
    Call("ini_close");
    Call("ini_key_exists", {S("s"), S("k")});
    EXPECT_EQ(TakeErrors(), Errors({"Trying to read from undefined INI file"}));
    // A file that cannot be written is an error naming it at the end of the step, never a
    // silent success.
    Call("ini_open", {S("ro.ini")});
    // The read-only folder makes the flush fail. Permission is restored before the checks so that
    // the scratch folder can still be removed.
    chmod(dir.Path().c_str(), 0555);
    Call("ini_write_string", {S("s"), S("k"), S("v")});
    EndStep();
    chmod(dir.Path().c_str(), 0755);
    const Strings e = TakeErrors();
    // Root ignores the permission bits, so the error is expected only from other users.
    if (geteuid() != 0) {  // root writes anyway
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].rfind("Cannot write the INI file ", 0), 0u) << e[0];
        EXPECT_NE(e[0].find("ro.ini"), std::string::npos);
    }
}

// Many writes in one step are held and read back at once; the file is written whole at the
// end of the step, before a file function looks at it, and when the game ends; it keeps
// everything over ini_close, a new ini_open and the next run.
TEST_F(Files, IniWritesOfAStepAreHeldAndWrittenAtItsEnd) {
    const std::string before = "; kept\r\n[s0]\r\nold=1\r\n\r\n[other]\r\nx=y\r\n";
    dir.Write("big.ini", before);
    Call("ini_open", {S("big.ini")});
    // Keys go to s0, s1 and s2 by i mod 3. Even i are written again under upper-case names of the
    // same section and key, and every third key, which all lie in s0, is deleted.
    constexpr int kKeys = 3000;
    auto section = [](int i) { return "s" + std::to_string(i % 3); };
    auto key = [](int i) { return "k" + std::to_string(i); };
    for (int i = 0; i < kKeys; ++i) Call("ini_write_real", {S(section(i)), S(key(i)), double(i)});
    for (int i = 0; i < kKeys; i += 2) Call("ini_write_string", {S("S" + section(i).substr(1)), S("K" + key(i).substr(1)), S("v")});
    for (int i = 0; i < kKeys; i += 3) Call("ini_key_delete", {S("s0"), S(key(i))});
    auto expectAll = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int i = 0; i < kKeys; ++i) {
            // For example, i = 6 is in s0 and deleted, so "none". i = 4 is even, so its upper-case
            // write gives "v". i = 7 keeps its number.
            const std::string want = i % 3 == 0 ? "none" : i % 2 == 0 ? "v" : std::to_string(i);
            ASSERT_EQ(Text("ini_read_string", {S(section(i)), S(key(i)), S("none")}), want) << i;
        }
        EXPECT_EQ(Text("ini_read_string", {S("s0"), S("old"), S("")}), "1");
        EXPECT_EQ(Text("ini_read_string", {S("other"), S("x"), S("")}), "y");
    };
    expectAll("in the step");
    // Inside the step, every write is held and the file still holds its old text.
    EXPECT_EQ(ReadText(dir.File("big.ini")), before);
    EXPECT_EQ(Num("file_exists", {S("big.ini")}), 1);  // a file function: written first
    const std::string written = ReadText(dir.File("big.ini"));
    // The new sections follow the old text in the order they were first written. [s1] keeps its
    // first spelling, but a rewritten key line takes the spelling of its last write, K4.
    EXPECT_EQ(written.rfind(before + "[s1]\r\nk1=1\r\nK4=v\r\nk7=7\r\n", 0), 0u);
    EXPECT_NE(written.find("\r\n[s2]\r\nK2=v\r\nk5=5\r\n"), std::string::npos);
    EXPECT_NE(written.find("\r\nk2999=2999\r\n"), std::string::npos);
    // This write waits for the end of the step and is checked only through later reads.
    Call("ini_write_real", {S("late"), S("x"), 5});
    EndStep();
    expectAll("after the step");
    Call("ini_close");
    Call("ini_open", {S("big.ini")});
    expectAll("opened again");
    Call("ini_write_real", {S("last"), S("x"), 6});
    // Destroying the game writes the pending "last" key, which the next run must read back.
    NewGame();  // the game ends with a write waiting
    Call("ini_open", {S("big.ini")});
    expectAll("in the next run");
    EXPECT_EQ(Num("ini_read_real", {S("late"), S("x"), 0}), 5);
    EXPECT_EQ(Num("ini_read_real", {S("last"), S("x"), 0}), 6);
    EXPECT_EQ(TakeErrors(), Strings{});
}

// A section, key or value that would make a line of another kind, or more lines, is
// refused with a run-time error and nothing is written; anything else reads back as written.
TEST_F(Files, IniWritesReadBackAsWrittenOrAreRefused) {
    Call("ini_open", {S("odd.ini")});
    const std::string kSection = "a section name cannot hold ] or a line break";
    const std::string kKey = "a key cannot hold = or a line break, nor begin with [ or ;";
    const std::string kValue = "a value cannot hold a line break";
    const struct {
        const char *section, *key, *value;
        const std::string& problem;
    } kRefused[] = {
        {"a\r\n[b", "k", "v", kSection}, {"a]x", "k", "v", kSection},       {"s", "k]\r\n[t", "v", kKey},
        {"s", "k\nx", "v", kKey},         {"s", "a=b", "v", kKey},           {"s", " [k", "v", kKey},
        {"s", ";k", "v", kKey},           {"s", "k", "one\ntwo=2", kValue}, {"s", "k", "one\r[t]", kValue},
    };
    // Each refused write gives exactly one message whose end names the rule broken. The file is
    // never created, as the check after EndStep shows.
    for (const auto& c : kRefused) {
        Call("ini_write_string", {S(c.section), S(c.key), S(c.value)});
        const Strings e = TakeErrors();
        ASSERT_EQ(e.size(), 1u) << c.key;
        EXPECT_EQ(e[0].rfind("Cannot write the INI file ", 0), 0u) << e[0];
        EXPECT_EQ(e[0].substr(e[0].size() - c.problem.size()), c.problem);
    }
    EndStep();
    EXPECT_FALSE(Platform::FileExists(dir.File("odd.ini")));

    const struct {
        const char *section, *key, *value;
    } kKept[] = {{"[s", "k]", "v"}, {"s t", "k ;x", "a=b;c"}, {"s", "k[", "[v]"}, {"s", "", "="}};
    // Brackets, semicolons and "=" placed where they cannot change what kind of line it is, and an
    // empty key, must all read back unchanged.
    for (const auto& c : kKept) Call("ini_write_string", {S(c.section), S(c.key), S(c.value)});
    // The new game writes what is pending and starts with nothing held, so the reads below come
    // from the file.
    NewGame();
    Call("ini_open", {S("odd.ini")});
    for (const auto& c : kKept) EXPECT_EQ(Text("ini_read_string", {S(c.section), S(c.key), S("none")}), c.value) << c.key;
    EXPECT_EQ(TakeErrors(), Strings{});
}

// ---- registry ----

TEST_F(Files, RegistryKeepsStringsAndRealsAcrossGames) {
    // Names ignore letter case, and values outlive the game because the store is a file under the
    // data home.
    Call("registry_write_string", {S("Name"), S("Ada")});
    Call("registry_write_real", {S("best"), 1234.5});
    Call("registry_write_real", {S("neg"), -0.1});
    NewGame();  // a second run of the game
    EXPECT_EQ(Text("registry_read_string", {S("name")}), "Ada");
    EXPECT_EQ(Num("registry_read_real", {S("BEST")}), 1234.5);
    EXPECT_EQ(Num("registry_read_real", {S("neg")}), -0.1);
    // The wrong kind or a missing value reads as nothing.
    EXPECT_EQ(Text("registry_read_string", {S("best")}), "");
    EXPECT_EQ(Num("registry_read_real", {S("name")}), 0);
    EXPECT_EQ(Num("registry_read_real", {S("missing")}), 0);
    EXPECT_EQ(Num("registry_exists", {S("best")}), 1);
    EXPECT_EQ(Num("registry_exists", {S("missing")}), 0);
    // Each write is stored as it is made: another user of the store sees every one.
    for (int i = 0; i < 300; ++i) Call("registry_write_real", {S("v" + std::to_string(i)), i / 7.0});
    // Each write is stored as it is made, so a second store opened on the same path sees all 300.
    // The upper-case "V" names find them because names ignore case.
    Platform::CRegistryStore other(Platform::CRegistryStore::DefaultPath());
    for (int i = 0; i < 300; ++i) {
        Platform::RRegistryValue v;
        ASSERT_EQ(other.Read(Platform::ERegistryRoot::kCurrentUser, "\\Software\\Kelvra\\4242", "V" + std::to_string(i), v),
                  Platform::ERegistryRead::kFound);
        double x = 0;
        // A real is stored as the 8 bytes of its double and copied out with memcpy.
        ASSERT_EQ(v.data.size(), 8u);
        std::memcpy(&x, v.data.data(), 8);
        ASSERT_EQ(x, i / 7.0) << i;
    }

    // Stored as the reference did: the key path, a string value, an 8-byte double.
    Platform::CRegistryStore store(Platform::CRegistryStore::DefaultPath());
    Platform::RRegistryValue v;
    ASSERT_EQ(store.Read(Platform::ERegistryRoot::kCurrentUser, "\\Software\\Kelvra\\4242", "best", v),
              Platform::ERegistryRead::kFound);
    EXPECT_EQ(v.kind, Platform::RRegistryValue::EKind::kBinary);
    // The stored bytes are compared one for one, so any change in how reals are stored breaks this
    // check.
    EXPECT_EQ(v.data, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x4a, 0x93, 0x40}));
    EXPECT_EQ(TakeErrors(), Strings{});
}

TEST_F(Files, RegistryExistsCreatesTheKeyAndRootsSeparateKeys) {
    // registry_exists creates the game's key even when the value is missing. Key paths match with
    // or without the outer backslashes and in any case.
    Platform::CRegistryStore store(Platform::CRegistryStore::DefaultPath());
    EXPECT_EQ(store.KeyExists(Platform::ERegistryRoot::kCurrentUser, "Software\\Kelvra\\4242"),
              Platform::ERegistryRead::kMissing);
    EXPECT_EQ(Num("registry_exists", {S("x")}), 0);
    EXPECT_EQ(store.KeyExists(Platform::ERegistryRoot::kCurrentUser, "software\\kelvra\\4242\\"),
              Platform::ERegistryRead::kFound);

    Call("registry_write_string_ext", {S("\\Software\\Other"), S("v"), S("user")});
    // Root 1 is a separate tree, so the value written under the current user is not seen there.
    // Root 9 reads the current user's value again.
    Call("registry_set_root", {1});
    EXPECT_EQ(Text("registry_read_string_ext", {S("\\Software\\Other"), S("v")}), "");
    Call("registry_write_real_ext", {S("\\Software\\Other"), S("v"), 3});
    EXPECT_EQ(Num("registry_read_real_ext", {S("Software\\other"), S("V")}), 3);
    EXPECT_EQ(Num("registry_exists_ext", {S("\\Software\\Other"), S("v")}), 1);
    Call("registry_set_root", {9});  // anything else is the current user
    EXPECT_EQ(Text("registry_read_string_ext", {S("\\Software\\Other"), S("v")}), "user");
    // The game's own key ignores the root.
    Call("registry_set_root", {2});
    // The game's own key is always under the current user, whatever the root, as the read under
    // root 0 shows.
    Call("registry_write_string", {S("own"), S("yes")});
    Call("registry_set_root", {0});
    EXPECT_EQ(Text("registry_read_string_ext", {S("\\Software\\Kelvra\\4242"), S("own")}), "yes");
    EXPECT_EQ(TakeErrors(), Strings{});
}

TEST_F(Files, ADamagedRegistryStoreIsReportedAndTheGameGoesOn) {
    // A store file of 4096 "x" bytes cannot be opened as a store. Each registry call reports this,
    // and the file is left untouched.
    Platform::CreateDirectories(dir.File("data/kelvra-runner"));
    dir.Write("data/kelvra-runner/registry.sqlite3", std::string(4096, 'x'));
    NewGame();
    // Whatever the start of the game reported is dropped, so only the two calls below are counted.
    TakeErrors();
    Call("registry_write_string", {S("a"), S("b")});
    EXPECT_EQ(Text("registry_read_string", {S("a")}), "");
    const Strings e = TakeErrors();
    ASSERT_EQ(e.size(), 2u);
    for (const std::string& m : e) EXPECT_EQ(m.rfind("Cannot use the registry store ", 0), 0u) << m;
    EXPECT_EQ(ReadText(dir.File("data/kelvra-runner/registry.sqlite3")), std::string(4096, 'x'));  // left as it was
}

// ---- secure mode ----

TEST_F(Files, SecureModeFollowsThePreferencesOfTheAuthoringTool) {
    // Each preference is written as a four-byte integer value under the current user.
    auto setPreferences = [&](std::vector<std::pair<const char*, uint8_t>> values) {
        Platform::CRegistryStore store(Platform::CRegistryStore::DefaultPath());
        for (const auto& [name, v] : values) {
            Platform::RRegistryValue value;
            value.kind = Platform::RRegistryValue::EKind::kInteger;
            value.data = {v, 0, 0, 0};
            ASSERT_TRUE(store.Write(Platform::ERegistryRoot::kCurrentUser, "\\Software\\Kelvra\\Version 8\\Preferences",
                                    name, value));
        }
    };
    // Secure mode is decided when a game is made, so each check starts a new one.
    auto secure = [&] {
        NewGame();
        return game->files.secureMode;
    };
    // Secure mode holds only while both values are 1. Either alone, or the running flag reset to
    // 0, leaves it off.
    EXPECT_FALSE(secure());
    setPreferences({{"KelvraRunning", 1}});
    EXPECT_FALSE(secure());  // no "Warning"
    setPreferences({{"Warning", 1}});
    EXPECT_TRUE(secure());
    setPreferences({{"KelvraRunning", 0}});
    EXPECT_FALSE(secure());
}

TEST_F(Files, SecureModeRefusesWritesOutsideTheWorkingDirectory) {
    game->files.secureMode = true;
    dir.Write("a.txt", "keep");
    mkdir(dir.File("sub").c_str(), 0755);
    dir.Write("sub/b.txt", "keep");
    // Each call with a folder in a name, and the refusal.
    const std::pair<std::pair<const char*, std::vector<RValue>>, const char*> kRefused[] = {
        {{"file_bin_open", {S("sub\\x.bin"), 1}}, "In secure mode you cannot write file sub\\x.bin"},
        {{"file_text_open_write", {S("sub/x.txt")}}, "In secure mode you cannot write file sub/x.txt"},
        {{"file_open_write", {S("sub\\b.txt")}}, "In secure mode you cannot write file sub\\b.txt"},
        {{"file_text_open_append", {S("sub\\b.txt")}}, "In secure mode you cannot append to file sub\\b.txt"},
        {{"file_open_append", {S("sub\\b.txt")}}, "In secure mode you cannot append to file sub\\b.txt"},
        {{"file_delete", {S("sub\\b.txt")}}, "In Secure mode you cannot delete file sub\\b.txt"},
        {{"file_rename", {S("a.txt"), S("sub\\c.txt")}}, "In Secure mode you cannot rename file a.txt into sub\\c.txt"},
        {{"file_copy", {S("sub\\b.txt"), S("a.txt")}}, "In Secure mode you cannot copy file sub\\b.txt to a.txt"},
        {{"directory_create", {S("sub\\new")}}, "In Secure mode you cannot create directory sub\\new"},
        {{"execute_program", {S("true"), S(""), 0}}, "In Secure mode you cannot execute program true"},
        {{"execute_shell", {S("http://example.com"), S("")}}, "In Secure mode you cannot execute program http://example.com"},
        {{"registry_write_string_ext", {S("\\Software\\X"), S("n"), S("v")}},
         "In Secure mode you cannot write registry entries in \\Software\\X"},
        {{"registry_write_real_ext", {S("\\Software\\X"), S("n"), 1}},
         "In Secure mode you cannot write registry entries in \\Software\\X"},
    };
    // Each handler is called straight from the function table with the raw argument array. Every
    // refusal must give exactly its one message.
    for (const auto& [call, message] : kRefused) {
        RValue a[kMaxArguments];
        for (size_t i = 0; i < call.second.size(); ++i) a[i] = call.second[i];
        const RFunctionEntry& e = game->language.functions.Entry(game->language.functions.Find(call.first));
        RValue r;
        e.handler(e.state, nullptr, nullptr, static_cast<int32_t>(call.second.size()), r, a);
        EXPECT_EQ(TakeErrors(), Errors({message})) << call.first;
    }
    EXPECT_EQ(ReadText(dir.File("a.txt")), "keep");
    EXPECT_EQ(ReadText(dir.File("sub/b.txt")), "keep");
    // The folder still holds only b.txt, so no refused call created anything.
    EXPECT_EQ(Platform::ListDirectory(dir.File("sub")).size(), 3u);  // ".", ".." and b.txt

    // Plain names, reads and the game's own key pass.
    EXPECT_EQ(Num("file_text_open_write", {S("save.txt")}), 1);
    // A plain name, a read-only open inside a folder, the game's own registry key, an INI file in
    // the working directory and a registry read all pass without a message.
    EXPECT_GE(Num("file_bin_open", {S("sub\\b.txt"), 0}), 1);
    Call("registry_write_string", {S("k"), S("v")});
    Call("ini_open", {S("s.ini")});
    Call("ini_write_real", {S("a"), S("b"), 1});
    Call("registry_exists_ext", {S("\\Software\\X"), S("n")});
    EXPECT_EQ(TakeErrors(), Strings{});
}

// A link already in the game's folder leads nowhere in secure mode: writes through it are
// refused or replace the link, and what it points at keeps its bytes.
TEST_F(Files, SecureModeNeverWritesThroughALink) {
    // SetSecureMode is used both ways rather than the bare field, and the last check needs it off
    // again.
    SetSecureMode(game->files, true);
    dir.Write("outside.txt", "keep");
    ASSERT_EQ(symlink(dir.File("outside.txt").c_str(), dir.File("link.txt").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("outside.txt").c_str(), dir.File("link.d3d").c_str()), 0);
    // Opening through the link for writing, appending or binary writing returns -1 in secure mode.
    EXPECT_EQ(Num("file_text_open_write", {S("link.txt")}), -1);
    EXPECT_EQ(Num("file_text_open_append", {S("link.txt")}), -1);
    EXPECT_EQ(Num("file_bin_open", {S("link.txt"), 1}), -1);
    const double m = Num("d3d_model_create");
    Call("d3d_model_save", {m, S("link.d3d")});  // written beside: the link is replaced
    TakeErrors();
    EXPECT_EQ(ReadText(dir.File("outside.txt")), "keep");
    SetSecureMode(game->files, false);
    EXPECT_GE(Num("file_text_open_append", {S("link.txt")}), 0);  // outside secure mode, links are followed
}

// ---- programs ----

TEST(Programs, CommandLinesSplitAsOnTheReferencePlatform) {
    // Backslashes are literal unless they stand before a quote, where each pair gives one
    // backslash. A doubled quote inside quotes gives a quote, and quoted parts join the text
    // around them. Blanks alone give no arguments, and "" gives one empty one.
    const std::pair<const char*, std::vector<std::string>> kCases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\\b \\\"q\\\"", {"a\\\\b", "\"q\""}},
        {"\"x\\\\\" y", {"x\\", "y"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"pre\"mid dle\"post", {"premid dlepost"}},
        {"  ", {}},
        {"\"\"", {""}},
    };
    for (const auto& [line, args] : kCases) EXPECT_EQ(Platform::SplitCommandLine(line), args) << line;
}

TEST_F(Files, ProgramsStartWithTheirArgumentsAndMayBeWaitedFor) {
    // A small program in the working directory, named as a Windows game would name it.
    dir.Write("tool", "#!/bin/sh\nsleep 0.2\nprintf '%s|' \"$@\" > out.txt\n");
    chmod(dir.File("tool").c_str(), 0755);
    // The script waits 0.2 seconds before writing, so out.txt can be read at once only because the
    // last argument, 1, made the call wait. The ".exe" name ran the file "tool".
    Call("execute_program", {S("tool.exe"), S("one \"two words\" 3"), 1});
    EXPECT_EQ(ReadText(dir.File("out.txt")), "one|two words|3|");
    EXPECT_EQ(TakeErrors(), Strings{});

    // A Windows-style path gets a longer message explaining why it cannot be run, and the other
    // two get a short one.
    Call("execute_program", {S("C:\\Games\\missing.exe"), S(""), 0});
    Call("execute_program", {S("no-such-program-here"), S(""), 0});
    Call("execute_shell", {S("nothing.txt"), S("")});
    const Strings e = TakeErrors();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], "Cannot execute C:\\Games\\missing.exe: C:\\Games\\missing.exe is a Windows program and no "
                    "program of that name exists on this system");
    EXPECT_EQ(e[1], "Cannot execute no-such-program-here");
    EXPECT_EQ(e[2], "Cannot execute nothing.txt");
}

}  // namespace

// Long runs of zeros are written as holes: the file reads back the same, whatever runs of
// zeros and data it holds, and a 2 MB gap takes no room where the file system keeps holes.
TEST(WriteFile, ZeroRunsBecomeHolesAndReadBackTheSame) {
    // Each pair is a position and a length of data. Data bytes run from 1 to 250, so no data byte
    // is ever zero.
    CScratchDir dir;
    const std::vector<std::pair<size_t, size_t>> layouts[] = {
        {{0, 100}, {2000000, 5000}},     // a header, a game file's gap, the data
        {{0, 3}, {70000, 1}, {90000, 9}},  // a run too short for a hole between two long ones
        {{1, 1}},                         // ends in a long run of zeros
        {},                               // nothing but zeros
    };
    // The same path is written again for each layout, so a layout is also checked against a file
    // that was longer or held other data before.
    for (const auto& layout : layouts) {
        std::vector<uint8_t> bytes(2100000, 0);
        for (const auto& [at, n] : layout)
            for (size_t i = 0; i < n; ++i) bytes[at + i] = static_cast<uint8_t>(1 + i % 250);
        const std::string path = dir.File("sparse.bin");
        ASSERT_TRUE(Platform::WriteFile(path, bytes.data(), bytes.size()));
        std::vector<uint8_t> back;
        ASSERT_TRUE(Platform::ReadFile(path, back));
        EXPECT_EQ(back, bytes) << layout.size();
    }
    // After the last layout, which is all zeros, the size is still the full 2100000 bytes.
    struct stat st{};
    ASSERT_EQ(stat(dir.File("sparse.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 2100000);
    // Only the first and last bytes are set, leaving a gap of nearly 2.1 MB. Fewer than 100000
    // bytes of blocks show the gap took no room. File systems that store every block skip the
    // check.
    std::vector<uint8_t> game(2100000, 0);
    game[0] = '#', game[2099999] = 1;
    ASSERT_TRUE(Platform::WriteFile(dir.File("game.kvg"), game.data(), game.size()));
    ASSERT_EQ(stat(dir.File("game.kvg").c_str(), &st), 0);
    if (st.st_blocks * 512 >= st.st_size) GTEST_SKIP() << "this file system keeps no holes";
    EXPECT_LT(st.st_blocks * 512, 100000);
}

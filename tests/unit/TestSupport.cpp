/*
 * Implements the unit tests' shared fixtures: a scratch folder made with mkdtemp under the system
 * temporary directory and removed through the shell, a working-directory switch undone on
 * destruction, and a test game whose dialogs are recorded and which owns its own temporary
 * directory. Sample builders fill a sprite, object, time line and room, and FullGameContent
 * gathers them into a game with something in every section. LoadAsRunner and GameDataBytes turn
 * such content into a loaded game or raw data bytes. Call and CallEach compile and run code text
 * against the game's language, while CallBuiltin invokes one built-in's handler directly.
 */
#include "TestSupport.h"

#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/Support_Stream.h"
#include "game/Game_Startup.h"

// mkdtemp rewrites the trailing XXXXXX in place, so the template is copied into a writable,
// NUL-terminated buffer. When it fails, path_ stays empty and the destructor skips the removal.
CScratchDir::CScratchDir() {
    std::string tmpl = Platform::SystemTempDirectory() + "/kelvra-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    const char* p = mkdtemp(buf.data());
    path_ = p ? p : "";
}

CScratchDir::~CScratchDir() {
    // The folder and everything in it goes in one shell command; the single quotes keep a path
    // that holds spaces as one argument.
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
}

// Both overloads write at the path File builds, giving Platform::WriteFile the exact byte count,
// so no terminating NUL is written.
void CScratchDir::Write(const std::string& name, const std::string& text) const {
    Platform::WriteFile(File(name), text.data(), text.size());
}

void CScratchDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    Platform::WriteFile(File(name), bytes.data(), bytes.size());
}

// Reads the whole file in binary mode, so line endings arrive untranslated; a file that cannot be
// opened yields an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The old directory is captured in the initializer, before chdir runs, so the destructor can
// return there. A failed chdir only marks the test failed; the object still exists and still
// restores old.
RWorkingDir::RWorkingDir(const std::string& dir) : old(Platform::CurrentDirectory()) {
    EXPECT_EQ(chdir(dir.c_str()), 0);
}

// The chdir result is discarded: a destructor cannot report it, and the test is already ending.
RWorkingDir::~RWorkingDir() { (void)chdir(old.c_str()); }

// dialogs is declared before game, so it is built first and destroyed last; the pointer stored
// here stays valid for as long as game lives. Wiring it before CreateTemporaryDirectory lets that
// call's messages be recorded.
RTestGame::RTestGame() {
    game.graphics.dialogs = &dialogs;
    CreateTemporaryDirectory(game.files.tempDir, game.random, "", dialogs);
}

// This body runs before the members are destroyed, so game still holds the directory's path when
// it is removed.
RTestGame::~RTestGame() { RemoveTemporaryDirectory(game.files.tempDir); }

// The step action calls scr_a with the two arguments "3" and "4"; FullGameContent defines scr_a as
// its first script. The create and collision events each hold one code action.
CObject SampleObject() {
    CObject o;
    o.sprite = 0;
    o.solid = true;
    o.depth = -5;
    o.parent = 2;
    o.Event(kEventCreate, 0).actions.push_back(CAction::CodeAction("x = 1"));
    CAction call;
    call.libraryId = 1;
    call.actionId = 601;
    call.executionType = 1;
    call.functionName = "scr_a";
    call.argumentCount = 2;
    call.argumentKinds = {0, 0};
    call.argumentValues = {"3", "4"};
    call.hasAppliesTo = true;
    call.appliesTo = -2;
    o.Event(kEventStep, 2).actions.push_back(call);
    o.Event(kEventCollision, 2).actions.push_back(CAction::CodeAction("hit = true"));
    return o;
}

// Moments are added in the order 30 then 0, so the list is not built in ascending order.
CTimeLine SampleTimeLine() {
    CTimeLine t;
    t.AddAction(30, CAction::CodeAction("b = 2"));
    t.AddAction(0, CAction::CodeAction("a = 1"));
    return t;
}

// Instance ids 100001 and 100002 and tile id 10000001 lie below the lastInstanceId 100123 and
// lastTileId 10000456 that FullGameContent sets.
CRoom SampleRoom() {
    CRoom r;
    r.caption = "Level 1";
    r.width = 90, r.height = 60;
    r.speed = 60;
    r.creationCode = "score = 0";
    r.backgrounds[1].visible = true;
    r.backgrounds[1].background = 0;
    r.backgrounds[1].stretch = true;
    r.viewsEnabled = true;
    r.views[0].visible = true;
    r.views[0].follow = 0;
    r.instances = {{16, 32, 0, 100001, "hp = 3"}, {48, 32, 2, 100002, ""}};
    RTile tile;
    tile.x = 8, tile.y = 8, tile.background = 0, tile.width = 2, tile.height = 2, tile.depth = 1000,
    tile.id = 10000001;
    r.tiles = {tile};
    return r;
}

// Each mask has 4 × 3 = 12 bits stored row by row, so bits[1 * 4 + 1] is pixel (1, 1). The mask
// boxes 1,1 - 2,1 and 0,2 - 3,2 unite to 0,1 - 3,2.
CSprite TwoImageSprite() {
    CSprite s;
    s.xOrigin = 1, s.yOrigin = 2;
    s.images.resize(2);
    s.images[0].SetSize(4, 3);
    s.images[1].SetSize(4, 3);
    s.images[1].Pixel(3, 2) = 0x80FFFFFF;
    s.separateMasks = true;
    s.masks.resize(2);
    for (TMask& m : s.masks) {
        m.width = 4, m.height = 3;
        m.bits.assign(12, 0);
    }
    s.masks[0].left = 1, s.masks[0].top = 1, s.masks[0].right = 2, s.masks[0].bottom = 1;
    s.masks[0].bits[1 * 4 + 1] = 1;
    s.masks[1].left = 0, s.masks[1].top = 2, s.masks[1].right = 3, s.masks[1].bottom = 2;
    return s;
}

RGameFileContent FullGameContent() {
    RGameFileContent g;
    g.gameId = 424242;
    g.debugMode = true;
    // Bytes go 0, 17, 34, … up to 15 × 17 = 255, so all sixteen differ.
    for (int i = 0; i < 16; ++i) g.applicationId[i] = static_cast<uint8_t>(i * 17);
    g.settings.scaling = -1;
    g.settings.priority = 0;
    g.graphicsLibrary = {1, 2, 3};

    RPackedPackage pkg;
    pkg.package.name = "Tools";
    pkg.package.folderName = "tools";
    pkg.seed = 99;
    CExtensionFile lib;
    lib.fileName = "tools.so";
    lib.kind = 1;
    CExtensionFunction fn;
    fn.name = " add ";
    fn.externalName = "";
    fn.argumentCount = 2;
    fn.argumentTypes[0] = 1;
    lib.functions.push_back(fn);
    lib.constants.push_back({"TOOLS_MAX", "10"});
    CExtensionFile script;
    script.fileName = "tools.gml";
    script.kind = 2;
    CExtensionFunction sfn;
    sfn.name = "tools_hello";
    sfn.externalName = "tools_hello";
    sfn.argumentCount = 6;
    sfn.argumentTypes = {1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    script.functions.push_back(sfn);
    CExtensionFile actions;
    actions.fileName = "actions.lib";
    actions.kind = 3;
    CExtensionFile other;
    other.fileName = "data.bin";
    other.kind = 4;
    pkg.package.files = {lib, script, actions, other};
    // This text is the script file's content (index 1 in contents), with CRLF line breaks and two
    // #define sections.
    const std::string code = "ignored\r\n#define tools_hello\r\nreturn 1\r\nreturn 2\r\n#define other\r\nx";
    // contents runs parallel to files by index: the library gets three bytes, the script gets the
    // code, the action library gets nothing, and the data file gets four bytes.
    pkg.contents = {{'E', 'L', 'F'}, std::vector<uint8_t>(code.begin(), code.end()), {}, {9, 8, 7, 6}};
    g.packages.push_back(pkg);

    g.triggers = {RPackedTrigger{"on_low", "return health < 10;", "tr_low", 0}, std::nullopt};
    g.constants = {{"MAX", "100"}, {"NAME", "\"kelvra\""}};
    const char* kinds[kResourceKinds] = {"snd", "spr", "bg", "path", "scr", "fnt", "tl", "obj", "rm"};
    // kinds is indexed by resource kind, so each kind gets three slots: a present "_a", an absent
    // one, and a present "_c". Kinds that need real records are overwritten below with the same
    // pattern.
    for (int k = 0; k < kResourceKinds; ++k) {
        g.resources[k].push_back({true, std::string(kinds[k]) + "_a", {1, 2, 3, 4}});
        g.resources[k].push_back({false, "", {}});
        g.resources[k].push_back({true, std::string(kinds[k]) + "_c", {}});
    }
    g.resources[kScripts] = {PackScript("scr_a", "return argument0 * 2"), {}, PackScript("scr_c", "")};
    CPath path;
    path.points = {{0, 0, 100}, {10, 0, 50}};
    path.closed = false;
    g.resources[kPaths] = {PackRecord("path_a", path), {}, PackRecord("path_c", CPath())};
    CSound sound;
    sound.kind = 3;
    sound.fileType = ".mid";
    sound.fileName = "tune.mid";
    sound.data = std::vector<uint8_t>{'M', 'T', 'h', 'd'};
    sound.volume = 0.5;
    g.resources[kSounds] = {PackRecord("snd_a", sound), {}, PackRecord("snd_c", CSound())};
    g.resources[kSprites] = {PackRecord("spr_a", TwoImageSprite()), {}, PackRecord("spr_c", CSprite())};
    CBackground back;
    back.image.SetSize(3, 2);
    back.image.Pixel(2, 1) = 0xFF112233;
    g.resources[kBackgrounds] = {PackRecord("bg_a", back), {}, PackRecord("bg_c", CBackground())};
    CFont font;
    font.fontName = "Arial";
    font.glyphs['A'] = {1, 2, 3, 4, 5, 6};
    font.atlasWidth = 2, font.atlasHeight = 2;
    font.atlas = {0, 64, 128, 255};
    g.resources[kFonts] = {PackRecord("fnt_a", font), {}, PackRecord("fnt_c", CFont())};
    g.resources[kTimeLines] = {PackRecord("tl_a", SampleTimeLine()), {}, PackRecord("tl_c", CTimeLine())};
    g.resources[kObjects] = {PackRecord("obj_a", SampleObject()), {}, PackRecord("obj_c", CObject())};
    g.resources[kRooms] = {PackRecord("rm_a", SampleRoom()), {}, PackRecord("rm_c", CRoom())};
    g.lastInstanceId = 100123;
    g.lastTileId = 10000456;

    CDataFile f;
    f.fileName = "level1.txt";
    f.sourcePath = "C:\\src\\level1.txt";
    f.data = {'a', 'b', 'c'};
    f.dataPresent = f.dataStored = true;
    f.size = 3;
    f.exportKind = 1;
    g.includedFiles.push_back(f);
    // A copy of the first file with its data dropped and dataStored false; size and dataPresent
    // keep the copied values.
    CDataFile notStored = f;
    notStored.fileName = "empty.txt";
    notStored.dataStored = false;
    notStored.data.clear();
    g.includedFiles.push_back(notStored);

    g.gameInformation.caption = "About";
    g.gameInformation.text = {'{', '\\', 'r', 't', 'f', '}'};
    g.libraryInitCode = {"a = 1", "b = 2"};
    // Rooms 2 and 0 are the two present ones (rm_c, then rm_a); slot 1 is the absent room.
    g.roomOrder = {2, 0};
    return g;
}

// Because the constructor wired t.dialogs into the game, any message LoadGame shows is recorded
// there.
bool LoadAsRunner(RTestGame& t, const CScratchDir& dir, const std::vector<uint8_t>& fileBytes) {
    dir.Write("game.kvg", fileBytes);
    return LoadGame(t.game, dir.File("game.kvg"));
}

// A fixed seed drives the generator WriteGameData receives, so the same content and seed give the
// same bytes.
std::vector<uint8_t> GameDataBytes(const RGameFileContent& g, uint32_t seed) {
    std::mt19937 rng(seed);
    CStream data;
    WriteGameData(data, g, rng);
    return data.Bytes();
}

// An unknown name or a wrong argument count fails the test through EXPECT. An unknown name returns
// a default RValue without calling anything. Only the first kMaxArguments values are copied, and
// the handler gets null for both self and other.
RValue CallBuiltin(RLanguage& language, const std::string& name, const std::vector<RValue>& args) {
    const int32_t id = language.functions.Find(name);
    EXPECT_GE(id, 0) << name;
    if (id < 0) return RValue();
    const RFunctionEntry& e = language.functions.Entry(id);
    if (e.argumentCount != kAnyArguments) {
        EXPECT_EQ(e.argumentCount, static_cast<int32_t>(args.size())) << name;
    }
    RValue a[kMaxArguments];
    for (size_t i = 0; i < args.size() && i < kMaxArguments; ++i) a[i] = args[i];
    RValue r;
    e.handler(e.state, nullptr, nullptr, static_cast<int32_t>(args.size()), r, a);
    return r;
}

// Compile and run failures are reported with the language's recorded message. argumentRelative is
// set only for this one execution and then reset to false, so later calls are not affected. self
// serves as both self and other.
RValue RTestGame::Call(CInstance* self, const std::string& expression, bool relative) {
    CCode code(expression, true);
    EXPECT_TRUE(code.Compile(game.language)) << expression << ": " << game.language.recordedMessage;
    game.language.argumentRelative = relative;
    RValue result;
    EXPECT_TRUE(Execute(game.language, self, self, code, result)) << expression << ": " << game.language.recordedMessage;
    game.language.argumentRelative = false;
    return result;
}

// Splits only on a semicolon followed by a space: "a = 1; b = 2" runs "a = 1" and then returns the
// value of "b = 2". A bare ";" stays inside one piece, and every piece runs non-relative.
RValue RTestGame::CallEach(CInstance* self, const std::string& expressions) {
    size_t start = 0, end;
    while ((end = expressions.find("; ", start)) != std::string::npos) {
        Call(self, expressions.substr(start, end - start));
        start = end + 2;
    }
    return Call(self, expressions.substr(start));
}

// Project folders: a game unpacked and packed again keeps every resource; mistakes in a
// folder are named by file and field.
#include <fstream>
#include <map>

#include "data/Support_Stream.h"
#include "pack/Game_Project.h"
#include "platform/Platform_CodePage.h"
#include "platform/Platform_Png.h"
#include "TestSupport.h"

namespace {

// Everything a game file says about a game, in one comparable byte string.
std::map<std::string, std::vector<uint8_t>> Fingerprint(const RGame& g) {
    // Each labelled part holds only the bytes written since the previous cut, so a mismatch
    // between two games is reported by section instead of as one long difference.
    std::map<std::string, std::vector<uint8_t>> parts;
    CStream s;
    // Copies the stream's bytes under the label and starts a new, empty stream; reusing a label
    // would replace the earlier part.
    auto cut = [&](const std::string& label) {
        parts[label] = s.Bytes();
        s = CStream();
    };
    s.WriteInt(g.resources.gameId);
    s.WriteBytes(g.resources.applicationId.data(), 16);
    s.WriteBool(g.resources.debugMode);
    g.resources.settings.Write(s);
    cut("header and settings");
    for (const CExtensionPackage& p : g.resources.extensionPackages) {
        // Besides each package's record, the fingerprint takes the bytes of every file the package
        // put into the game's temporary folder, and each function's code. The two games are loaded
        // into different folders, but only file contents go in, so the differing paths do not make
        // the fingerprints differ.
        p.WriteRecord(s, {}, 0);
        for (const CExtensionFile& f : p.files) {
            std::vector<uint8_t> bytes;
            Platform::ReadFile(Platform::JoinPath(p.FolderPath(g.files.tempDir.path), f.fileName), bytes);
            s.WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
            for (const CExtensionFunction& fn : f.functions) s.WriteString(fn.code);
        }
    }
    cut("packages");
    // Triggers and trigger constant names are walked by the same index, pairing each trigger with
    // its name.
    for (size_t i = 0; i < g.resources.triggers.size(); ++i) {
        g.resources.triggers[i].WriteRecord(s);
        s.WriteString(g.resources.triggerConstantNames[i]);
    }
    for (size_t i = 0; i < g.resources.constantNames.size(); ++i) s.WriteString(g.resources.constantNames[i] + "=" + g.resources.constantValues[i]);
    // For each kind, the slot count and then each slot's existence and name, so empty slots
    // between resources are compared as well as the names.
    for (int k = 0; k < kResourceKinds; ++k) {
        s.WriteInt(static_cast<int32_t>(g.resources.resourceNames[k].size()));
        for (size_t i = 0; i < g.resources.resourceNames[k].size(); ++i) {
            s.WriteBool(ResourceExists(g.resources, EResourceKind(k), i));
            s.WriteString(g.resources.resourceNames[k][i]);
        }
    }
    cut("triggers, constants, names");
    // Counts calls of records, so the labels follow call order: sounds are kind 0, sprites 1,
    // backgrounds 2 and so on up to rooms at 8.
    int kind = 0;
    auto records = [&](const auto& list) {
        for (const auto& r : list) r.WriteRecord(s);
        cut("records of kind " + std::to_string(kind++));
    };
    // The comma operator evaluates left to right, which keeps the kind numbers in the order
    // written.
    records(g.resources.sounds), records(g.resources.sprites), records(g.resources.backgrounds), records(g.resources.paths), records(g.resources.scripts);
    records(g.resources.fonts), records(g.resources.timeLines), records(g.resources.objects), records(g.resources.rooms);
    for (const CDataFile& f : g.resources.includedFiles) f.WriteRecord(s);
    s.WriteBytes(g.resources.gameInformation.WriteBlock().Data(), g.resources.gameInformation.WriteBlock().Size());
    for (const std::string& c : g.resources.libraryInitCode) s.WriteString(c);
    for (int32_t r : g.resources.roomOrder) s.WriteInt(r);
    s.WriteInt(g.resources.lastInstanceId);
    s.WriteInt(g.resources.lastTileId);
    cut("the rest");
    return parts;
}

// Members are destroyed in reverse order, so both loaded games go before the scratch folder the
// original was loaded into.
struct RUnpacked {
    CScratchDir dir;
    RTestGame original, repacked;
};

// Loads `content` as the runner would, unpacks it, packs the folder and loads the result.
void RoundTrip(RUnpacked& u, const RGameFileContent& content) {
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on and
    // should not rely on both games being loaded.
    ASSERT_TRUE(LoadAsRunner(u.original, u.dir, BuildGameFile(content, 3)));
    // The temporary folder is passed so the project can take the extension files that the load
    // extracted there.
    WriteProject(u.original.game.resources, u.original.game.files.tempDir.path, u.dir.File("project"));
    const RGameFileContent packed = ReadProject(u.dir.File("project"));
    CScratchDir second;
    ASSERT_TRUE(LoadAsRunner(u.repacked, second, BuildGameFile(packed, 4)));
}

// Concatenates n copies; zero or negative n gives an empty string.
std::string Repeat(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

// Parent folders are created first so a file can be written into a fresh project. Binary mode
// keeps line ends as given, which the carriage-return test needs. The temporary stream is closed
// at the end of the statement.
void WriteText(const std::string& path, const std::string& text) {
    Platform::CreateDirectories(Platform::DirectoryOf(path));
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(Project, UnpackedGamePacksToTheSameResources) {
    RUnpacked u;
    RGameFileContent content = FullGameContent();
    // A sprite whose masks no parameters rebuild is kept with its masks as images.
    CSprite odd = TwoImageSprite();
    // Clears the first mask and sets a single bit, with a box of one column and one row, a mask
    // that no shape parameters produce. The unpacker must then keep it as an image, the mask_0.png
    // checked below.
    odd.masks[0].bits.assign(odd.masks[0].bits.size(), 0);
    odd.masks[0].bits[1] = 1;
    odd.masks[0].left = odd.masks[0].right = 1, odd.masks[0].top = odd.masks[0].bottom = 0;
    // The slash in the name has to become a legal file name; it appears as spr_odd_name~1 in the
    // folder.
    content.resources[kSprites][1] = PackRecord("spr odd/name", odd);
    RoundTrip(u, content);
    const auto a = Fingerprint(u.original.game), b = Fingerprint(u.repacked.game);
    // Both maps come from the same function and so carry the same labels; at() finds each one.
    for (const auto& [label, bytes] : a) EXPECT_TRUE(bytes == b.at(label)) << label;
    EXPECT_TRUE(Platform::FileExists(u.dir.File("project/objects/obj_a/create.code")));
    EXPECT_EQ(ReadText(u.dir.File("project/scripts/scr_a.code")), "return argument0 * 2");
    EXPECT_TRUE(Platform::FileExists(u.dir.File("project/sprites/spr_odd_name~1/mask_0.png")));
}

// Game texts are bytes of the game's code page and project files UTF-8: every byte value
// in a caption, a string constant and code survives the way out and back, in each code page.
TEST(Project, EveryByteOfTheCodePageSurvivesUnpackAndPack) {
    // All 256 byte values, the zero byte included, which std::string holds like any other byte.
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    RGameFileContent content = FullGameContent();
    CRoom room = SampleRoom();
    // In Windows-1252, 0xE9 is é, which UTF-8 writes as C3 A9; the search for it below proves the
    // caption was converted and not copied as raw bytes.
    room.caption = "Caf\xE9 " + every;
    content.resources[kRooms][0] = PackRecord("rm_a", room);
    content.constants.push_back({"ALL", "\"" + every + "\""});
    content.resources[kScripts][0] = PackScript("scr_a", "return \"" + every + "\"; // " + every);
    // Each code page gets a fresh RUnpacked and its own load, so no files carry over between
    // iterations.
    for (int32_t codePage : {1252, 1251, 1250, 1257}) {
        SCOPED_TRACE(codePage);
        RUnpacked u;
        ASSERT_TRUE(LoadAsRunner(u.original, u.dir, BuildGameFile(content, 3)));
        // ReadProject takes no code page, so it must come from the project itself; game.json has a
        // code_page field, as the mistakes test shows.
        WriteProject(u.original.game.resources, u.original.game.files.tempDir.path, u.dir.File("project"), codePage);
        const RGameFileContent packed = ReadProject(u.dir.File("project"));
        CScratchDir second;
        ASSERT_TRUE(LoadAsRunner(u.repacked, second, BuildGameFile(packed, 4)));
        const auto a = Fingerprint(u.original.game), b = Fingerprint(u.repacked.game);
        for (const auto& [label, bytes] : a) EXPECT_TRUE(bytes == b.at(label)) << label;
        const std::string code = ReadText(u.dir.File("project/scripts/scr_a.code"));
        std::string back;
        // Converting back succeeds only for valid UTF-8 whose characters all exist in the code
        // page.
        EXPECT_TRUE(Platform::Utf8ToCodePage(code, back, codePage));  // the file is UTF-8
        if (codePage == 1252) {
            EXPECT_NE(ReadText(u.dir.File("project/rooms/rm_a.json")).find("Caf\xC3\xA9 "), std::string::npos);
            EXPECT_NE(code.find("\xE2\x82\xAC"), std::string::npos);  // 0x80, the euro sign
        }
    }
}

// A project's texts must be UTF-8 that its code page can hold; the mistake names the field.
TEST(Project, TextsTheCodePageCannotHoldAreNamed) {
    RUnpacked u;
    ASSERT_TRUE(LoadAsRunner(u.original, u.dir, BuildGameFile(FullGameContent(), 3)));
    WriteProject(u.original.game.resources, u.original.game.files.tempDir.path, u.dir.File("p"));
    const std::string room = ReadText(u.dir.File("p/rooms/rm_a.json"));
    ASSERT_NE(room.find("Level 1"), std::string::npos);
    std::string foreign = room;
    // Replaces the seven bytes of "Level 1" with a CJK character that Windows-1252 lacks; the
    // expected message shows its UTF-8 bytes E4 B8 AD.
    foreign.replace(room.find("Level 1"), 7, "\u4E2D");
    WriteText(u.dir.File("p/rooms/rm_a.json"), foreign);
    // A project with no error fails through ADD_FAILURE. An exception of another type escapes to
    // the test framework, which also counts as a failure.
    try {
        ReadProject(u.dir.File("p"));
        ADD_FAILURE() << "no error";
    } catch (const EProjectError& e) {
        EXPECT_EQ(std::string(e.what()), "rooms/rm_a.json: caption: '\xE4\xB8\xAD' has characters that Windows-1252 does not have");
    }
    // Restores the room so that the next error can only come from the script.
    WriteText(u.dir.File("p/rooms/rm_a.json"), room);
    // A lone 0xE9 byte is not valid UTF-8. The error names the script's json file and its code
    // field, the place that refers to the code file.
    WriteText(u.dir.File("p/scripts/scr_a.code"), "return \"\xE9\";");  // Latin-1, not UTF-8
    try {
        ReadProject(u.dir.File("p"));
        ADD_FAILURE() << "no error";
    } catch (const EProjectError& e) {
        EXPECT_EQ(std::string(e.what()), "scripts/scr_a.json: code: 'scripts/scr_a.code' is not UTF-8 text or has characters that Windows-1252 does not have");
    }
}

TEST(Project, MaskParametersBuildTheMasksTheRunnerWould) {
    CScratchDir dir;
    const std::string p = dir.File("p");
    TBitmap32 image;
    image.SetSize(5, 3);
    for (uint32_t& px : image.pixels) px = 0x80FF0000;
    std::vector<uint8_t> png;
    // The exact encoder is used so that the image read back can be compared pixel for pixel below.
    ASSERT_TRUE(Platform::EncodePngExact(image.width, image.height, image.pixels, png));
    Platform::CreateDirectories(p + "/sprites/spr");
    dir.Write("p/sprites/spr/0.png", png);
    // The smallest project these tests build: a game.json whose room order holds index 0, and one
    // room with that index.
    WriteText(p + "/game.json", R"({"room_order": [0]})");
    WriteText(p + "/rooms/rm.json", R"({"index": 0})");
    WriteText(p + "/sprites/spr.json",
              R"({"index": 0, "images": ["sprites/spr/0.png"], "mask": {"shape": "ellipse", "box": "full"}})");
    const RGameFileContent g = ReadProject(p);
    CStream record(g.resources[kSprites][0].record);
    CSprite loaded;
    ASSERT_TRUE(loaded.LoadRecord(record));
    CSprite expected;
    expected.images = {image};
    // The expected sprite gets its masks from the runner's own routine on the same image, and the
    // two records are compared byte for byte, so the project's shape and box parameters must map
    // to exactly these arguments.
    expected.BuildMasks(false, 1, 0, 0, 0, 0, 2, 0);
    CStream a, b;
    loaded.WriteRecord(a);
    expected.WriteRecord(b);
    EXPECT_EQ(a.Bytes(), b.Bytes());
    EXPECT_EQ(loaded.images[0], image);  // pixels exactly, alpha included
}

TEST(Project, MistakesNameTheFileAndTheField) {
    struct Case {
        std::string file, text, expected;
    } cases[] = {
        {"game.json", "{\"room_order\": [0], ", "game.json: bad JSON"},
        {"game.json", R"({"room_order": ["rm_missing"]})", "game.json: room_order[0]: no resource named 'rm_missing'"},
        {"game.json", R"({"room_order": [0], "setings": {}})", "game.json: setings: unknown field"},
        {"objects/obj.json", R"({"index": 0, "events": {"stepp": "x.code"}})", "objects/obj.json: events.stepp: unknown event name"},
        {"objects/obj.json", R"({"index": 0, "events": {"create": "objects/obj/create.code"}})",
         "objects/obj.json: events.create: missing file 'objects/obj/create.code'"},
        {"objects/obj.json", R"({"index": 0, "events": {"create": "../secret.code"}})",
         "objects/obj.json: events.create: '../secret.code' is not a path inside the project"},
        {"objects/obj.json", R"({"index": 0, "depth": "deep"})", "objects/obj.json: depth: expected a whole number"},
        {"rooms/rm2.json", R"({"index": 0})", "rooms/rm2.json: index: duplicate index 0 (also in rooms/rm.json)"},
        {"scripts/scr.json", R"({"index": 0})", "scripts/scr.json: code: missing file 'scripts/scr.code'"},
        {"fonts/fnt.json", R"({"index": 0, "size": 2000000000})", "fonts/fnt.json: size: expected 1 to 1000"},
        {"objects/obj.json", R"({"index": 1000001})", "objects/obj.json: index: out of range (0 to 1000000)"},
        {"game.json", R"({"room_order": [0], "code_page": 437})", "game.json: code_page: expected a Windows code page"},
        // stored as whole numbers: a fraction would be lost
        {"rooms/rm.json", R"({"index": 0, "backgrounds": [{"layer": 0, "hspeed": 0.5}]})",
         "rooms/rm.json: backgrounds[0].hspeed: expected a whole number (the game stores 0.5 as 0)"},
        {"rooms/rm.json", R"({"index": 0, "instances": [{"x": 1e12, "object": null}]})",
         "rooms/rm.json: instances[0].x: expected a whole number"},
        {"objects/obj.json", R"({"index": 0, "depth": 1)" + std::string(400, '7') + "}", "objects/obj.json: bad JSON"},
        // refused at once and in little memory, however deep
        {"objects/obj.json", std::string(1000000, '['), "objects/obj.json: values nested deeper than 100 levels"},
        {"game.json", R"({"room_order": [0], "settings": )" + Repeat(R"({"a": )", 50000),
         "game.json: values nested deeper than 100 levels"},
    };
    // Every case starts in a fresh folder with a valid game.json and room, then writes its file. A
    // game.json case replaces the valid one; rooms/rm2.json adds a second room that also claims
    // index 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.text);
        CScratchDir dir;
        const std::string p = dir.File("p");
        WriteText(p + "/game.json", R"({"room_order": [0]})");
        WriteText(p + "/rooms/rm.json", R"({"index": 0})");
        WriteText(p + "/" + c.file, c.text);
        try {
            ReadProject(p);
            ADD_FAILURE() << "no error";
        } catch (const EProjectError& e) {
            // Only the start of the message is compared, so messages may carry more detail after
            // it.
            EXPECT_EQ(std::string(e.what()).substr(0, c.expected.size()), c.expected);
        }
    }
}

TEST(Project, FontsWithoutGlyphsAreDrawnFromTheSystemFont) {
    CScratchDir dir;
    const std::string p = dir.File("p");
    WriteText(p + "/game.json", R"({"room_order": [0]})");
    WriteText(p + "/rooms/rm.json", R"({"index": 0})");
    // The font json has no glyph images; glyphs from 65 to 70 are drawn from the named system
    // font, and 'a' (97) lies outside that range, so its advance stays 0.
    WriteText(p + "/fonts/fnt.json", R"({"index": 0, "font": "Arial", "size": 10, "first": 65, "last": 70})");
    const RGameFileContent g = ReadProject(p);
    CStream record(g.resources[kFonts][0].record);
    CFont f;
    ASSERT_TRUE(f.LoadRecord(record));
    EXPECT_GT(f.glyphs['A'].advance, 0);
    EXPECT_GT(f.atlasWidth, 0);
    EXPECT_EQ(f.glyphs['a'].advance, 0);  // outside first to last
}

namespace {

// Every file under `dir` with its bytes, by its path inside `dir`.
void CollectFiles(const std::string& dir, const std::string& rel, std::map<std::string, std::vector<uint8_t>>& out) {
    // Recurses into each subfolder, skipping . and .. so it never walks back into itself or its
    // parent. Keys are paths relative to dir, joined with /.
    for (const auto& e : Platform::ListDirectory(Platform::JoinPath(dir, rel))) {
        if (e.name == "." || e.name == "..") continue;
        const std::string r = rel.empty() ? e.name : rel + "/" + e.name;
        if (e.directory) CollectFiles(dir, r, out);
        else Platform::ReadFile(Platform::JoinPath(dir, r), out[r]);
    }
}

// Packs the project folder and unpacks the game into `out` as the programs do.
void PackAndUnpack(const std::string& project, CScratchDir& scratch, const std::string& out) {
    RTestGame game;
    // ASSERT_TRUE here leaves only this helper; the caller then compares whatever folder exists.
    ASSERT_TRUE(LoadAsRunner(game, scratch, BuildGameFile(ReadProject(project), 3)));
    WriteProject(game.game.resources, game.game.files.tempDir.path, out);
}

}  // namespace

// A folder the unpacker wrote packs and unpacks to the same files, byte for byte: the demo
// and every end-to-end game.
TEST(Project, UnpackedFoldersComeBackByteForByte) {
    // KELVRA_GAMES_DIR comes from the build; the demo sits at a fixed place relative to it, and
    // each game counts only if it has a game subfolder.
    std::vector<std::string> projects = {std::string(KELVRA_GAMES_DIR) + "/../../examples/demo"};
    for (const auto& e : Platform::ListDirectory(KELVRA_GAMES_DIR))
        if (e.directory && Platform::DirectoryExists(std::string(KELVRA_GAMES_DIR) + "/" + e.name + "/game"))
            projects.push_back(std::string(KELVRA_GAMES_DIR) + "/" + e.name + "/game");
    // Keeps a wrong or empty games folder from passing with nothing compared.
    ASSERT_GT(projects.size(), 40u);
    for (const std::string& project : projects) {
        SCOPED_TRACE(project);
        CScratchDir dir, first, second;
        // The source folder is packed and unpacked into a, and a again into b. The test proves
        // that a is a fixed point, not that a equals the source folder.
        PackAndUnpack(project, first, dir.File("a"));
        PackAndUnpack(dir.File("a"), second, dir.File("b"));
        std::map<std::string, std::vector<uint8_t>> a, b;
        CollectFiles(dir.File("a"), "", a);
        CollectFiles(dir.File("b"), "", b);
        ASSERT_FALSE(a.empty());
        // The size check catches files that exist only in b, which the loop over a cannot see.
        EXPECT_EQ(a.size(), b.size());
        for (const auto& [name, bytes] : a) EXPECT_TRUE(b.count(name) && b.at(name) == bytes) << name;
    }
}

// Code files with line feeds are stored as the editors of these games stored code, with a
// carriage return before each line feed; unpacked, they have line feeds again.
TEST(Project, CodeIsStoredWithCarriageReturns) {
    RUnpacked u;
    RGameFileContent content = FullGameContent();
    // The script is stored with CR LF; the unpacked file has bare LF.
    content.resources[kScripts][0] = PackScript("scr_a", "a = 1;\r\nb = 2;\r\n");
    RoundTrip(u, content);
    EXPECT_EQ(ReadText(u.dir.File("project/scripts/scr_a.code")), "a = 1;\nb = 2;\n");
    // Edited with bare LF and no final line end, the code packs to CR LF between lines and gains
    // no line end at the close.
    WriteText(u.dir.File("project/scripts/scr_a.code"), "x = 1;\ny = 2;");
    const RGameFileContent packed = ReadProject(u.dir.File("project"));
    CScratchDir second;
    ASSERT_TRUE(LoadAsRunner(u.repacked, second, BuildGameFile(packed, 4)));
    EXPECT_EQ(u.repacked.game.resources.scripts[0].text, "x = 1;\r\ny = 2;");
}

// The game file container: finding the game data, the header, the sections and their
// framing, and every load failure with its message.
#include <functional>

#include "code/Code_Function.h"
#include "data/Support_Stream.h"
#include "game/Game_Startup.h"
#include "TestSupport.h"

namespace {

// Pads with `at` zero bytes so the game data begins exactly at offset `at`. For example, an `at`
// of 1896448 puts data[0] at index 1896448 of the file.
std::vector<uint8_t> FileWithDataAt(int64_t at, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(static_cast<size_t>(at), 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

// Builds a complete game file from FullGameContent, loads it through the runner path into a
// scratch directory, and then checks a value from every section.
TEST(Container, RoundTripOfEverySection) {
    CScratchDir dir;
    RTestGame t;
    ASSERT_TRUE(LoadAsRunner(t, dir, BuildGameFile(FullGameContent(), 1)));
    // An empty message list means the load showed no error dialog.
    EXPECT_TRUE(t.dialogs.messages.empty());
    const RGame& g = t.game;
    EXPECT_TRUE(g.resources.debugMode);
    EXPECT_EQ(g.resources.gameId, 424242);
    // The sixteen application id bytes are 0, 17, 34 and so on up to 255.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(g.resources.applicationId[i], i * 17);
    EXPECT_EQ(g.resources.settings.scaling, -1);

    ASSERT_EQ(g.resources.extensionPackages.size(), 1u);
    const CExtensionPackage& p = g.resources.extensionPackages[0];
    EXPECT_EQ(p.name, "Tools");
    ASSERT_EQ(p.files.size(), 4u);
    const CExtensionFunction& add = p.files[0].functions.at(0);
    EXPECT_EQ(add.name, "add");          // trimmed
    EXPECT_EQ(add.externalName, "add");  // taken from the name when empty
    EXPECT_EQ(add.argumentTypes[0], 1);  // fewer than 5 arguments keep their types
    EXPECT_EQ(p.files[0].constants.at(0).name, "TOOLS_MAX");
    const CExtensionFunction& hello = p.files[1].functions.at(0);
    for (int32_t type : hello.argumentTypes) EXPECT_EQ(type, 2);  // 5 or more: all real
    EXPECT_EQ(hello.code, "return 1\r\nreturn 2");
    // Extension files are unpacked into a folder under the game's temp directory. tools.so and
    // data.bin appear there with their exact bytes, while actions.lib and tools.gml are not
    // written out as files.
    const std::string folder = p.FolderPath(g.files.tempDir.path);
    EXPECT_EQ(ReadText(folder + "/tools.so"), "ELF");
    EXPECT_EQ(ReadText(folder + "/data.bin"), std::string("\x09\x08\x07\x06"));
    EXPECT_FALSE(Platform::PathExists(folder + "/actions.lib"));
    EXPECT_FALSE(Platform::PathExists(folder + "/tools.gml"));

    // An empty name still holds its slot, which is why three sprites and three rooms come back
    // from two names each.
    EXPECT_EQ(g.resources.triggerNames, (std::vector<std::string>{"on_low", ""}));
    EXPECT_EQ(g.resources.constantNames, (std::vector<std::string>{"MAX", "NAME"}));
    EXPECT_EQ(g.resources.constantValues, (std::vector<std::string>{"100", "\"kelvra\""}));
    EXPECT_EQ(g.resources.resourceNames[kSprites], (std::vector<std::string>{"spr_a", "", "spr_c"}));
    EXPECT_EQ(g.resources.resourceNames[kRooms], (std::vector<std::string>{"rm_a", "", "rm_c"}));
    ASSERT_EQ(g.resources.sprites.size(), 3u);
    const CSprite& spr = g.resources.sprites[0];
    EXPECT_EQ(spr.ImageCount(), 2);
    EXPECT_EQ(spr.images[1].Pixel(3, 2), 0x80FFFFFFu);
    EXPECT_TRUE(spr.masks[0].Bit(1, 1));
    EXPECT_EQ(std::vector<int32_t>({spr.left, spr.top, spr.right, spr.bottom}), std::vector<int32_t>({0, 1, 3, 2}));
    EXPECT_EQ(g.resources.sprites[2].Width(), 1);  // no images
    EXPECT_EQ(g.resources.backgrounds[0].image.Pixel(2, 1), 0xFF112233u);
    EXPECT_EQ(g.resources.fonts[0].fontName, "Arial");
    EXPECT_EQ(g.resources.fonts[0].glyphs['A'].advance, 5);
    EXPECT_EQ(g.resources.fonts[0].atlas, (std::vector<uint8_t>{0, 64, 128, 255}));
    ASSERT_EQ(g.resources.sounds.size(), 3u);
    EXPECT_EQ(g.resources.sounds[0].fileName, "tune.mid");
    EXPECT_EQ(g.resources.sounds[0].data, (std::vector<uint8_t>{'M', 'T', 'h', 'd'}));
    EXPECT_EQ(g.resources.sounds[0].volume, 0.5);
    // The third sound has no data at all, unlike the second included file further down, whose data
    // is present but empty. The loader has to keep "absent" and "empty" apart.
    EXPECT_FALSE(g.resources.sounds[2].data.has_value());
    ASSERT_EQ(g.resources.paths.size(), 3u);
    EXPECT_EQ(g.resources.paths[0].points.size(), 2u);
    EXPECT_DOUBLE_EQ(g.resources.paths[0].length, 10);
    ASSERT_EQ(g.resources.scripts.size(), 3u);
    EXPECT_EQ(g.resources.scripts[0].text, "return argument0 * 2");
    EXPECT_EQ(g.resources.lastInstanceId, 100123);
    EXPECT_EQ(g.resources.lastTileId, 10000456);
    ASSERT_EQ(g.resources.includedFiles.size(), 2u);
    EXPECT_EQ(g.resources.includedFiles[0].fileName, "level1.txt");
    EXPECT_EQ(g.resources.includedFiles[0].sourcePath, "C:\\src\\level1.txt");
    EXPECT_EQ(g.resources.includedFiles[0].data, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_TRUE(g.resources.includedFiles[1].dataPresent);
    EXPECT_TRUE(g.resources.includedFiles[1].data.empty());
    EXPECT_EQ(g.resources.gameInformation.caption, "About");
    EXPECT_EQ(g.resources.gameInformation.text, (std::vector<uint8_t>{'{', '\\', 'r', 't', 'f', '}'}));
    ASSERT_EQ(g.resources.objects.size(), 3u);
    EXPECT_EQ(g.resources.objects[0].PresentEvent(kEventStep, 2)->actions[0].function, kScriptFunctionBase);
    ASSERT_EQ(g.resources.timeLines.size(), 3u);
    EXPECT_EQ(g.resources.timeLines[0], SampleTimeLine());
    ASSERT_EQ(g.resources.rooms.size(), 3u);
    EXPECT_EQ(g.resources.rooms[0].instances, SampleRoom().instances);
    EXPECT_EQ(g.resources.rooms[0].backgrounds[1].xscale, 30.0);  // stretched: 90 / 3
    EXPECT_EQ(g.resources.libraryInitCode, (std::vector<std::string>{"a = 1", "b = 2"}));
    // The room order keeps the stored sequence rather than sorting it.
    EXPECT_EQ(g.resources.roomOrder, (std::vector<int32_t>{2, 0}));
}

// Every percentage and text the load window shows is recorded in order, and each section reports
// before it loads. The first two entries go from 1 back to 0, so the list is not simply rising.
TEST(Container, ReportsProgressBeforeEachSection) {
    CScratchDir dir;
    RTestGame t;
    ASSERT_TRUE(LoadAsRunner(t, dir, BuildGameFile(FullGameContent(), 2)));
    std::vector<std::pair<int, std::string>> got;
    for (const RProgress& p : t.game.loadWindow.history) got.emplace_back(p.percent, p.text);
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Reading data"}, {0, "Loading"},
        {0, "Loading extension packages"}, {5, "Loading triggers"}, {6, "Loading constants"},
        {7, "Loading sounds"}, {10, "Loading sprites"}, {23, "Loading backgrounds"}, {30, "Loading paths"},
        {32, "Loading scripts"}, {34, "Loading fonts"}, {36, "Loading time lines"}, {38, "Loading objects"},
        {40, "Loading rooms"}, {43, "Loading included files"}, {45, "Loading help"},
        {47, "Loading library init code"}, {49, "Loading room order"}};
    EXPECT_EQ(got, expected);
}

// The game data is looked for only at the two candidate offsets used here. Data placed 4 bytes
// past the first candidate is not found, and a file too small to reach any candidate is rejected
// as not a game file.
TEST(Container, FindsTheStartOnlyAtCandidatePositions) {
    const std::vector<uint8_t> data = GameDataBytes(FullGameContent());
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool loads;
        const char* message;
    } cases[] = {
        {"first candidate", FileWithDataAt(1896448, data), true, nullptr},
        {"second candidate", FileWithDataAt(1906448, data), true, nullptr},
        {"between candidates", FileWithDataAt(1896452, data), false, "Error: Not a valid game file."},
        {"small file", {1, 2, 3}, false, "Error: Not a valid game file."},
        // A candidate exactly at the end reads past it.
        {"candidate at the end", std::vector<uint8_t>(1906448, 0), false,
         "Failed to load the game data. File seems corrupted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory and game, so dialog messages and extracted files cannot
        // leak from one case into the next.
        CScratchDir dir;
        RTestGame t;
        EXPECT_EQ(LoadAsRunner(t, dir, c.file), c.loads);
        if (c.message) EXPECT_EQ(t.dialogs.messages, (std::vector<std::string>{c.message}));
        else EXPECT_TRUE(t.dialogs.messages.empty());
    }
    // The magic of other data before the game's own is taken: the search stops at the first hit.
    std::vector<uint8_t> file = FileWithDataAt(1906448, data);
    file[1896448] = 0x91, file[1896449] = 0xD5, file[1896450] = 0x12, file[1896451] = 0x00;  // 1234321
    CStream s(file);
    // FindGameData returns the first candidate even though the bytes after the magic there are not
    // game data.
    EXPECT_EQ(FindGameData(s), 1896448);
}

// Each edit changes one field of the full content, and the load must then fail with exactly the
// listed messages in that order. A bad package section shows its own message first and then the
// general resource message.
TEST(Container, EachFailureShowsItsMessages) {
    const std::string resource = "Error: Error in resource data.";
    using Edit = std::function<void(RGameFileContent&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::vector<std::string> messages;
    };
    std::vector<Case> cases = {
        {"format version", [](RGameFileContent& g) { g.formatVersion = 810; }, {"Error: Wrong version number."}},
        {"settings version", [](RGameFileContent& g) { g.settingsVersion = 700; }, {resource}},
        {"package section 701", [](RGameFileContent& g) { g.sectionVersions[kSecPackages] = 701; },
         {"Error in loading extension packages.", resource}},
        {"room order empty", [](RGameFileContent& g) { g.roomOrder.clear(); }, {resource}},
        // Ids near 2^31 would run out of 32 bits after a few new instances.
        {"instance id counter", [](RGameFileContent& g) { g.lastInstanceId = 2147483000; }, {resource}},
        {"tile id counter", [](RGameFileContent& g) { g.lastTileId = -5; }, {resource}},
    };
    // Adds one case per section from kSecTriggers up to kSectionCount, each bumping only that
    // section's version by one. Every one of them must show only the resource message. sec is
    // captured by value, so each lambda bumps its own section.
    for (int sec = kSecTriggers; sec < kSectionCount; ++sec)
        cases.push_back({"section version", [sec](RGameFileContent& g) { g.sectionVersions[sec] += 1; }, {resource}});

    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh content for each case, so edits never pile up across cases.
        RGameFileContent g = FullGameContent();
        c.edit(g);
        CScratchDir dir;
        RTestGame t;
        EXPECT_FALSE(LoadAsRunner(t, dir, BuildGameFile(g, 3)));
        EXPECT_EQ(t.dialogs.messages, c.messages);
    }
}

// Game data around a plain body written by hand, for records the writer never gets wrong.
static CStream DataWithBody(const CStream& body) {
    // Writes the header fields 800, false and 800, a compressed settings block, a library name and
    // an empty compressed block. It then builds the plain part: a filler count, a reserved int,
    // game id 1, sixteen zero bytes and the body. ScrambleBody writes that plain part into the
    // file using table, where each byte value i maps to 255 - i.
    CStream file;
    file.WriteInt(800);
    file.WriteBool(false);
    file.WriteInt(800);
    CStream settings;
    RGameSettings().Write(settings);
    file.WriteCompressedBlock(settings);
    file.WriteString("D3DX8.dll");
    file.WriteCompressedBlock(CStream());
    CStream plain;
    plain.WriteInt(-2);  // a negative filler count skips nothing
    plain.WriteInt(0);   // reserved
    plain.WriteInt(1);   // game id
    plain.WriteBytes(std::array<uint8_t, 16>{}.data(), 16);
    plain.WriteBytes(body.Data(), body.Size());
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    ScrambleBody(file, plain, table, {}, {});
    // Rewinds so that ReadHeaderAndSettings starts reading at the first header int rather than at
    // the end of what was written.
    file.Seek(0);
    return file;
}

// The three bodies are built by hand so that only one record version is wrong in each. In the
// first body, the packages section version is 700 with one package at record version 699. In the
// second body, there are no packages, then a triggers section version of 800, one trigger, and a
// compressed record of true followed by 799.
TEST(Container, WrongRecordVersionsFailTheLoad) {
    const std::string resource = "Error: Error in resource data.";
    {
        CStream body;  // one package with record version 699
        body.WriteInt(700);
        body.WriteInt(1);
        body.WriteInt(699);
        RTestGame t;
        CStream file = DataWithBody(body);
        EXPECT_FALSE(ReadHeaderAndSettings(t.game, file));
        EXPECT_EQ(t.dialogs.messages, (std::vector<std::string>{"Error in loading extension packages.", resource}));
    }
    {
        CStream body;  // no packages, then one trigger with record version 799
        body.WriteInt(700);
        body.WriteInt(0);
        body.WriteInt(800);
        body.WriteInt(1);
        CStream trigger;
        trigger.WriteBool(true);
        trigger.WriteInt(799);
        body.WriteCompressedBlock(trigger);
        RTestGame t;
        CStream file = DataWithBody(body);
        EXPECT_FALSE(ReadHeaderAndSettings(t.game, file));
        EXPECT_EQ(t.dialogs.messages, (std::vector<std::string>{resource}));
    }
    {
        CStream body;  // an included file with record version 700
        body.WriteInt(800);
        body.WriteInt(1);
        CStream record;
        record.WriteInt(700);
        body.WriteCompressedBlock(record);
        // Rewinds after writing so that LoadIncludedFiles reads from the section version. The
        // included file section at 800 with one record at version 700 makes the load return false
        // instead of throwing.
        body.Seek(0);
        std::vector<CDataFile> files;
        EXPECT_FALSE(LoadIncludedFiles(files, body));
    }
}

// Four kinds of damage, each placed at the first candidate offset: the data cut in half, two bytes
// flipped inside the settings block's compressed stream, and the block's length bytes set to
// 0x7FFFFFFF or to -1. Each must end in the single corrupted-file message and none other.
TEST(Container, DamagedDataIsReportedAsCorrupted) {
    const std::vector<uint8_t> data = GameDataBytes(FullGameContent());
    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(data.begin(), data.begin() + static_cast<long>(data.size() / 2));  // truncated
    std::vector<uint8_t> zlib = data;
    zlib[20 + 4] ^= 0xFF;  // inside the settings block's zlib stream
    zlib[20 + 5] ^= 0xFF;
    damaged.push_back(zlib);
    std::vector<uint8_t> huge = data;
    huge[16] = huge[17] = huge[18] = 0xFF, huge[19] = 0x7F;  // settings block length far past the end
    damaged.push_back(huge);
    std::vector<uint8_t> negative = data;
    negative[16] = negative[17] = negative[18] = negative[19] = 0xFF;  // block length -1
    damaged.push_back(negative);
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        CScratchDir dir;
        RTestGame t;
        EXPECT_FALSE(LoadAsRunner(t, dir, FileWithDataAt(1896448, damaged[i])));
        EXPECT_EQ(t.dialogs.messages,
                  (std::vector<std::string>{"Failed to load the game data. File seems corrupted."}));
    }
}

// A file count of 0x7FFFFFFF must throw EStreamError while files is still empty, before any
// records are allocated. A negative count of -4 throws the same way. This differs from a wrong
// record version, which returns false.
TEST(Container, CountsLargerThanTheDataAreRefusedBeforeAllocating) {
    CStream body;
    body.WriteInt(800);
    body.WriteInt(0x7FFFFFFF);
    body.Seek(0);
    std::vector<CDataFile> files;
    EXPECT_THROW(LoadIncludedFiles(files, body), EStreamError);
    EXPECT_TRUE(files.empty());
    CStream negative;
    negative.WriteInt(800);
    negative.WriteInt(-4);
    negative.Seek(0);
    EXPECT_THROW(LoadIncludedFiles(files, negative), EStreamError);
}

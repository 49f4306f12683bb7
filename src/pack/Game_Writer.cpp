/*
 * Builds a game file from RGameFileContent. WriteGameData writes the magic number, format version,
 * debug flag, settings and graphics library straight to the output. It then gathers the rest into
 * a body stream of sections, most led by their version, and hands that body to ScrambleBody with a
 * shuffled byte table and random filler. Every random value comes from the one mt19937 in a fixed
 * order, so the same content and seed give the same bytes. BuildGameFile puts a text header in
 * front and places the data at an aligned position.
 */
#include "pack/Game_Writer.h"

#include <algorithm>
#include <numeric>

#include "data/Support_Stream.h"

namespace {

// The length is drawn first and is 0 to maxCount inclusive; each value is a full 32-bit draw cast
// to int32_t.
std::vector<int32_t> Filler(std::mt19937& rng, int maxCount) {
    std::vector<int32_t> v(std::uniform_int_distribution<int>(0, maxCount)(rng));
    for (int32_t& x : v) x = static_cast<int32_t>(rng());
    return v;
}

// Each entry is compressed on its own; an absent entry stores only its false flag, with no name or
// record.
void WriteStandard(CStream& body, int32_t version, const std::vector<RPackedResource>& list) {
    body.WriteInt(version);
    body.WriteInt(static_cast<int32_t>(list.size()));
    for (const RPackedResource& r : list) {
        CStream entry;
        entry.WriteBool(r.exists);
        if (r.exists) {
            entry.WriteString(r.name);
            entry.WriteBytes(r.record.data(), static_cast<int64_t>(r.record.size()));
        }
        body.WriteCompressedBlock(entry);
    }
}

}  // namespace

RPackedResource PackScript(const std::string& name, const std::string& text) {
    CScript script;
    script.text = text;
    return PackRecord(name, script);
}

void WriteGameData(CStream& out, const RGameFileContent& g, std::mt19937& rng) {
    const auto& v = g.sectionVersions;
    out.WriteInt(kGameMagic);
    out.WriteInt(g.formatVersion);
    out.WriteBool(g.debugMode);
    out.WriteInt(g.settingsVersion);
    {
        CStream settings;
        g.settings.Write(settings);
        out.WriteCompressedBlock(settings);
    }
    out.WriteString(g.graphicsLibraryName);
    out.WriteCompressedBlock(CStream(g.graphicsLibrary));

    CStream body;
    // This is a counted run of random ints ahead of the real fields, and it shifts everything
    // after it by a random amount.
    std::vector<int32_t> c = Filler(rng, 16);
    body.WriteInt(static_cast<int32_t>(c.size()));
    for (int32_t x : c) body.WriteInt(x);
    body.WriteInt(static_cast<int32_t>(rng()));  // reserved
    body.WriteInt(g.gameId);
    body.WriteBytes(g.applicationId.data(), 16);

    body.WriteInt(v[kSecPackages]);
    body.WriteInt(static_cast<int32_t>(g.packages.size()));
    for (const RPackedPackage& p : g.packages) p.package.WriteRecord(body, p.contents, p.seed);

    body.WriteInt(v[kSecTriggers]);
    body.WriteInt(static_cast<int32_t>(g.triggers.size()));
    for (const auto& t : g.triggers) {
        CStream entry;
        entry.WriteBool(t.has_value());
        if (t) {
            entry.WriteInt(800);
            entry.WriteString(t->name);
            entry.WriteString(t->condition);
            entry.WriteInt(t->moment);
            entry.WriteString(t->constantName);
        }
        body.WriteCompressedBlock(entry);
    }

    body.WriteInt(v[kSecConstants]);
    body.WriteInt(static_cast<int32_t>(g.constants.size()));
    for (const auto& [name, value] : g.constants) {
        body.WriteString(name);
        body.WriteString(value);
    }

    // The resource sections take their versions from consecutive slots starting at kSecSounds, so
    // the section indices must keep that order.
    for (int k = 0; k < kResourceKinds; ++k) WriteStandard(body, v[kSecSounds + k], g.resources[k]);
    body.WriteInt(g.lastInstanceId);
    body.WriteInt(g.lastTileId);

    body.WriteInt(v[kSecIncluded]);
    body.WriteInt(static_cast<int32_t>(g.includedFiles.size()));
    for (const CDataFile& f : g.includedFiles) {
        CStream entry;
        f.WriteRecord(entry);
        body.WriteCompressedBlock(entry);
    }

    body.WriteInt(v[kSecHelp]);
    body.WriteCompressedBlock(g.gameInformation.WriteBlock());

    body.WriteInt(v[kSecInitCode]);
    body.WriteInt(static_cast<int32_t>(g.libraryInitCode.size()));
    for (const std::string& code : g.libraryInitCode) body.WriteString(code);

    body.WriteInt(v[kSecRoomOrder]);
    body.WriteInt(static_cast<int32_t>(g.roomOrder.size()));
    for (int32_t r : g.roomOrder) body.WriteInt(r);

    // The table is a random permutation of 0 to 255; the two filler vectors are drawn after the
    // shuffle, and reordering these draws would change the output for a given seed.
    std::array<uint8_t, 256> table;
    std::iota(table.begin(), table.end(), 0);
    std::shuffle(table.begin(), table.end(), rng);
    ScrambleBody(out, body, table, Filler(rng, 64), Filler(rng, 64));
}

std::vector<uint8_t> AttachGameData(const std::vector<uint8_t>& prefix, const std::vector<uint8_t>& gameData) {
    int64_t at = kFirstDataPosition;
    const int64_t size = static_cast<int64_t>(prefix.size());
    // This rounds the overflow up to whole steps: a prefix one byte past kFirstDataPosition moves
    // the data one full step further, while a prefix at or under it leaves the data at
    // kFirstDataPosition.
    if (size > at) at += (size - at + kDataPositionStep - 1) / kDataPositionStep * kDataPositionStep;
    std::vector<uint8_t> out(prefix);
    // The gap between the prefix and the data is filled with zero bytes.
    out.resize(static_cast<size_t>(at), 0);
    out.insert(out.end(), gameData.begin(), gameData.end());
    return out;
}

std::vector<uint8_t> PlainGameFileHeader() {
    static const char text[] =
        "#!/usr/bin/env kelvra-run\n"
        "# Kelvra game file. Run it with: kelvra-run FILE\n";
    // Subtracting one drops the array's terminating NUL, so only the two text lines are written.
    return std::vector<uint8_t>(text, text + sizeof text - 1);
}

std::vector<uint8_t> BuildGameFile(const RGameFileContent& g, uint32_t seed) {
    std::mt19937 rng(seed);
    CStream data;
    WriteGameData(data, g, rng);
    return AttachGameData(PlainGameFileHeader(), data.Bytes());
}

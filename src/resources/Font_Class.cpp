#include "resources/Font_Class.h"

#include <cstring>

#include "data/Support_Stream.h"

bool CFont::LoadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    fontName = s.ReadString();
    size = s.ReadInt();
    bold = s.ReadBool();
    italic = s.ReadBool();
    first = s.ReadInt();
    last = s.ReadInt();
    for (RGlyph& g : glyphs) {
        g.x = s.ReadInt();
        g.y = s.ReadInt();
        g.width = s.ReadInt();
        g.height = s.ReadInt();
        g.advance = s.ReadInt();
        g.offset = s.ReadInt();
    }
    atlasWidth = s.ReadInt();
    atlasHeight = s.ReadInt();
    CStream block = s.ReadBlock();
    atlas.clear();
    if (atlasWidth > 0 && atlasHeight > 0) {
        const int64_t bytes = int64_t(atlasWidth) * atlasHeight;
        if (block.Size() < bytes) return false;
        atlas.assign(block.Data(), block.Data() + bytes);
    }
    return true;
}

void CFont::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteString(fontName);
    s.WriteInt(size);
    s.WriteBool(bold);
    s.WriteBool(italic);
    s.WriteInt(first);
    s.WriteInt(last);
    for (const RGlyph& g : glyphs) {
        s.WriteInt(g.x);
        s.WriteInt(g.y);
        s.WriteInt(g.width);
        s.WriteInt(g.height);
        s.WriteInt(g.advance);
        s.WriteInt(g.offset);
    }
    s.WriteInt(atlasWidth);
    s.WriteInt(atlasHeight);
    s.WriteBlock(CStream(atlas));
}

#include "resources/Game_Information.h"

#include <algorithm>

#include "data/Support_Stream.h"

void RGameInformation::ReadBlock(CStream& b) {
    *this = RGameInformation();
    backgroundColor = b.ReadInt();
    showInGameWindow = b.ReadBool();
    caption = b.ReadString();
    left = b.ReadInt();
    top = b.ReadInt();
    width = b.ReadInt();
    height = b.ReadInt();
    showBorder = b.ReadBool();
    sizeable = b.ReadBool();
    stayOnTop = b.ReadBool();
    pauseGame = b.ReadBool();
    text = b.ReadBlock().Bytes();
}

CStream RGameInformation::WriteBlock() const {
    CStream b;
    b.WriteInt(backgroundColor);
    b.WriteBool(showInGameWindow);
    b.WriteString(caption);
    b.WriteInt(left);
    b.WriteInt(top);
    b.WriteInt(width);
    b.WriteInt(height);
    b.WriteBool(showBorder);
    b.WriteBool(sizeable);
    b.WriteBool(stayOnTop);
    b.WriteBool(pauseGame);
    b.WriteBlock(CStream(text));
    return b;
}

RWindowPlace GameInformationPlace(const RGameInformation& info, int32_t screenWidth, int32_t screenHeight) {
    RWindowPlace p{info.left, info.top, std::min(info.width, screenWidth), std::min(info.height, screenHeight)};
    if (p.left < 0) p.left = (screenWidth - p.width) / 2;
    if (p.top < 0) p.top = (screenHeight - p.height) / 2;
    return p;
}

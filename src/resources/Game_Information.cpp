/*
 * Reads and writes the game information record through one field list that both the reader and the
 * writer walk, so the stored order is the same in each direction. It also works out where the
 * information window sits on a given screen.
 */
#include "resources/Game_Information.h"

#include <algorithm>

#include "data/Support_Stream.h"

namespace {

// The field list of the block (see CStreamReader).
template <typename V>
void InformationFields(V& v, RGameInformation& g) {
    v.Int(g.backgroundColor);
    v.Bool(g.showInGameWindow);
    v.String(g.caption);
    v.Int(g.left);
    v.Int(g.top);
    v.Int(g.width);
    v.Int(g.height);
    v.Bool(g.showBorder);
    v.Bool(g.sizeable);
    v.Bool(g.stayOnTop);
    v.Bool(g.pauseGame);
    v.Block(g.text);
}

}  // namespace

void RGameInformation::ReadBlock(CStream& b) {
    *this = RGameInformation();
    CStreamReader reader(b);
    InformationFields(reader, *this);
}

CStream RGameInformation::WriteBlock() const {
    CStream b;
    CStreamWriter writer(b);
    // The field list takes a non-const record so that one template serves both reading and
    // writing.
    InformationFields(writer, const_cast<RGameInformation&>(*this));
    return b;
}

RWindowPlace GameInformationPlace(const RGameInformation& info, int32_t screenWidth, int32_t screenHeight) {
    // Width and height are capped at the screen. For example, width 800 on a 640-wide screen
    // becomes 640.
    RWindowPlace p{info.left, info.top, std::min(info.width, screenWidth), std::min(info.height, screenHeight)};
    // Only a negative position is centred; 0 is kept. For example, left -1 with width 600 on a
    // 1024-wide screen gives (1024-600)/2 = 212.
    if (p.left < 0) p.left = (screenWidth - p.width) / 2;
    if (p.top < 0) p.top = (screenHeight - p.height) / 2;
    return p;
}

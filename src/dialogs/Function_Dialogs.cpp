/*
 * Binds the game-code functions and actions for messages, questions, text and number input, menus,
 * the colour, file and directory dialogs, the game information and the high-score table. Each F_
 * handler has the FN signature, reads its arguments from a and writes any result to r. kFunctions
 * pairs each handler with its game-code name and argument count, and RegisterDialogFunctions adds
 * them all to the language. Setters only change the look kept in g.dialogs, which later message
 * and score windows read. Score functions take a fresh copy of the table from GameScoreTable and
 * hand it back to ReportScoreStore after changing it.
 */
#include "dialogs/Function_Dialogs.h"

#include <cstdlib>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Variable_Class.h"
#include "dialogs/File_Dialogs.h"
#include "dialogs/Info_Window.h"
#include "dialogs/Message_Text.h"
#include "dialogs/Score_Window.h"
#include "dialogs/Support_Message.h"
#include "graphics/Graphics_Window.h"
#include "run/IO_Main.h"
#include "run/Run_Context.h"

namespace {

// self and other are named only so an action can pass them on to another handler. The int32_t
// argument is never read in this file.
#define FN(name) void name(RDialogsCalls& g, CInstance* self, CInstance* other, int32_t, RValue& r, RValue* a)

// Int rounds through RoundToInt. Bool is on from 0.5 up, so here 0.5 counts as true.
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
bool Bool(const RValue& v) { return v.real >= 0.5; }
std::string Str(const RValue& v) { return v.str.str(); }

void Error(RDialogsCalls& g, const std::string& message) { RuntimeError(g.run.language, message, false); }

// --- the message window ---------------------------------------------------------------

int32_t Message(RDialogsCalls& g, const RValue& text, const std::string& b1, const std::string& b2,
                const std::string& b3) {
    // The three captions fill request.captions in order. The value ShowMessageWindow returns is
    // passed back unchanged, so show_message_ext hands game code that number directly.
    RMessageRequest request;
    request.text = PrepareMessageText(text);
    request.captions[0] = b1, request.captions[1] = b2, request.captions[2] = b3;
    return ShowMessageWindow(g, request);
}

// Only the middle caption is set, to OK, and input is switched on. inputText is seeded with the
// default and read back after the window closes, so whatever the window leaves there is the
// answer.
std::string AskString(RDialogsCalls& g, const RValue& text, const std::string& def) {
    RMessageRequest request;
    request.text = PrepareMessageText(text);
    request.captions[1] = "OK";
    request.input = true;
    request.inputText = def;
    ShowMessageWindow(g, request);
    return request.inputText;
}

FN(F_show_message) { Message(g, a[0], "", "OK", ""); }
// Any result other than 1 counts as No.
FN(F_show_question) { r.SetReal(Message(g, a[0], "Yes", "", "No") == 1 ? 1 : 0); }
FN(F_show_message_ext) { r.SetReal(Message(g, a[0], Str(a[1]), Str(a[2]), Str(a[3]))); }
FN(F_get_string) { r.SetString(AskString(g, a[0], Str(a[1]))); }
// The default is rounded, shown as text in the box, and returned whenever the answer is not
// exactly one in-range number. Example: with default 5, "12" gives 12, while "12a", "" or
// "3000000000" give 5.
FN(F_get_integer) {
    const int32_t def = Int(a[1]);
    const std::string text = AskString(g, a[0], std::to_string(def));
    // A decimal integer, as the text box gives it; anything else is the default.
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // end must reach the terminating zero, so trailing text is refused. The range check keeps only
    // values a 32-bit integer can hold.
    const bool whole = !text.empty() && end && *end == 0 && v >= INT32_MIN && v <= INT32_MAX;
    r.SetReal(whole ? static_cast<double>(v) : def);
}

FN(F_message_background) {
    const int32_t back = Int(a[0]);
    // An unknown background index reports an error and leaves the old background in place.
    if (!ResourceExists(g.run.resources, kBackgrounds, back)) return Error(g, "Trying to set a non-existing message background");
    g.dialogs.message.background = g.run.resources.backgrounds[back].image;
}
FN(F_message_button) {
    const int32_t spr = Int(a[0]);
    if (!ResourceExists(g.run.resources, kSprites, spr)) return Error(g, "Trying to set a non-existing message button");
    const CSprite& s = g.run.resources.sprites[spr];
    RMessageLook& m = g.dialogs.message;
    // All three button images are reset first, so a sprite with no images leaves them empty. With
    // fewer than three images, each missing one repeats the one before it; a one-image sprite
    // gives the same picture to all three.
    for (int k = 0; k < 3; ++k) m.buttons[k] = TBitmap32();
    if (s.ImageCount() > 0) m.buttons[0] = s.images[0];
    m.buttons[1] = s.ImageCount() > 1 ? s.images[1] : m.buttons[0];
    m.buttons[2] = s.ImageCount() > 2 ? s.images[2] : m.buttons[1];
}
void SetFont(RFontLook& f, RValue* a) { SetFontLook(f, Str(a[0]), Int(a[1]), Int(a[2]), Int(a[3])); }
FN(F_message_text_font) { SetFont(g.dialogs.message.textFont, a); }
FN(F_message_button_font) { SetFont(g.dialogs.message.buttonFont, a); }
FN(F_message_input_font) { SetFont(g.dialogs.message.inputFont, a); }
FN(F_message_mouse_color) { g.dialogs.message.mouseColor = Int(a[0]); }
FN(F_message_input_color) { g.dialogs.message.inputColor = Int(a[0]); }
// Alpha is given from 0 to 1 and stored from 0 to 255. Example: 0.2 gives 51, and values outside
// the range are clamped.
FN(F_message_alpha) { g.dialogs.message.alpha = std::clamp(RoundToInt(a[0].real * 255), 0, 255); }
FN(F_message_position) { g.dialogs.message.x = Int(a[0]), g.dialogs.message.y = Int(a[1]); }
FN(F_message_size) { g.dialogs.message.width = Int(a[0]), g.dialogs.message.height = Int(a[1]); }
FN(F_message_caption) { g.dialogs.message.border = Bool(a[0]), g.dialogs.message.caption = Str(a[1]); }

// --- menus and dialogs ----------------------------------------------------------------

FN(F_show_menu) {
    // The true flag with 0, 0 asks for the menu without a given position, unlike show_menu_pos,
    // which passes x, y and false. The input is cleared after the menu returns.
    r.SetReal(ShowMenu(g, true, 0, 0, ParseMenu(Str(a[0])), Int(a[1])));
    InputClear(g.run);
}
FN(F_show_menu_pos) {
    r.SetReal(ShowMenu(g, false, Int(a[0]), Int(a[1]), ParseMenu(Str(a[2])), Int(a[3])));
    InputClear(g.run);
}
FN(F_get_color) { r.SetReal(AskColor(g, Int(a[0]))); }
FN(F_get_open_filename) { r.SetString(AskFileName(g, false, Str(a[0]), Str(a[1]))); }
FN(F_get_save_filename) { r.SetString(AskFileName(g, true, Str(a[0]), Str(a[1]))); }
FN(F_get_directory) { r.SetString(AskDirectory(g, "", Str(a[0]))); }
FN(F_get_directory_alt) { r.SetString(AskDirectory(g, Str(a[0]), Str(a[1]))); }

// --- the game information ---------------------------------------------------------------

FN(F_show_info) { ShowGameInformation(g); }
FN(F_load_info) {
    const std::string name = Str(a[0]);
    if (!LoadGameInformation(g, name)) Error(g, "Cannot load the game information from " + name);
}

// --- the high-score table ---------------------------------------------------------------

void ShowScores(RDialogsCalls& g, int32_t value) {
    // The new value is inserted with an empty name, and the window returns the name typed for its
    // rank. A rank above 0 means the value entered the table, so its entry is rewritten with that
    // name and the value it already holds. The table is reported even when nothing changed, and
    // the input is cleared last.
    CScoreTable table = GameScoreTable(g);
    const int32_t rank = table.Insert({"", value});
    const std::string name = ShowScoreWindow(g, table, rank);
    if (rank > 0) table.Write(rank, {name, table.Read(rank).value});
    ReportScoreStore(g, table);
    InputClear(g.run);
}

FN(F_highscore_show) { ShowScores(g, Int(a[0])); }
// The look is stored before the table is shown, so it stays for later score windows as well.
FN(F_highscore_show_ext) {
    RScoreLook& s = g.dialogs.score;
    s.background = Int(a[1]), s.border = Bool(a[2]), s.newColor = Int(a[3]), s.otherColor = Int(a[4]);
    s.font.name = Str(a[5]), s.font.size = Int(a[6]);
    ShowScores(g, Int(a[0]));
}
FN(F_highscore_set_background) { g.dialogs.score.background = Int(a[0]); }
FN(F_highscore_set_border) { g.dialogs.score.border = Bool(a[0]); }
FN(F_highscore_set_colors) {
    RScoreLook& s = g.dialogs.score;
    s.windowColor = Int(a[0]), s.newColor = Int(a[1]), s.otherColor = Int(a[2]);
}
FN(F_highscore_set_font) {
    RFontLook& f = g.dialogs.score.font;
    f.name = Str(a[0]), f.size = Int(a[1]);
    const int32_t style = Int(a[2]);
    // A style outside 0 to 3 leaves the old style, while the name and size still change.
    if (style >= 0 && style <= 3) f.style = style;
}
FN(F_highscore_set_strings) {
    RScoreLook& s = g.dialogs.score;
    s.caption = Str(a[0]), s.nobody = Str(a[1]), s.escape = Str(a[2]);
}
FN(F_highscore_clear) {
    CScoreTable table = GameScoreTable(g);
    table.Clear();
    ReportScoreStore(g, table);
}
FN(F_highscore_add) {
    CScoreTable table = GameScoreTable(g);
    table.Insert({Str(a[0]), Int(a[1])});
    ReportScoreStore(g, table);
}
FN(F_highscore_add_current) {
    CScoreTable table = GameScoreTable(g);
    const int32_t score = g.run.world.score;
    // Only a score above the value read at rank kScoreRanks asks for a name, which defaults to
    // "player".
    if (score > table.Read(kScoreRanks).value) {
        const std::string name =
            AskString(g, RValue::Str("You reached a place in the highscore table.\rPlease provide your name."), "player");
        table.Insert({name, score});
    }
    // The table is reported even when nothing was added.
    ReportScoreStore(g, table);
    InputClear(g.run);
}
FN(F_highscore_value) {
    CScoreTable table = GameScoreTable(g);
    // The rank is rounded from the argument; Read decides what an out-of-range rank gives.
    r.SetReal(table.Read(Int(a[0])).value);
}
FN(F_highscore_name) {
    CScoreTable table = GameScoreTable(g);
    r.SetString(table.Read(Int(a[0])).name);
}
FN(F_draw_highscore) {
    CScoreTable table = GameScoreTable(g);
    // The position and size are passed on as reals, unrounded.
    DrawScoreTable(g, table, a[0].real, a[1].real, a[2].real, a[3].real);
}

// --- actions ---------------------------------------------------------------------------

FN(F_action_message) { Message(g, a[0], "", "OK", ""); }
FN(F_action_if_question) { r.SetReal(Message(g, a[0], "Yes", "", "No") == 1 ? 1 : 0); }
FN(F_action_show_info) { ShowGameInformation(g); }
// Forwards to highscore_clear with the same arguments.
FN(F_action_highscore_clear) { F_highscore_clear(g, self, other, 0, r, a); }
// Background, border, new-entry colour, other colour and a font given as
// "name,size,bold,italic".
FN(F_action_highscore_show) {
    RScoreLook& s = g.dialogs.score;
    s.background = Int(a[0]), s.border = Bool(a[1]), s.newColor = Int(a[2]), s.otherColor = Int(a[3]);
    // A non-string font argument keeps the current font. An empty name, a size that does not read
    // as a positive number, or missing bold and italic fields each leave that part as it was.
    // Example: "Arial,12,1,0" sets Arial, size 12 and style 1.
    if (a[4].IsString()) {
        std::vector<std::string> parts;
        std::string font = Str(a[4]);
        for (size_t start = 0;;) {
            const size_t comma = font.find(',', start);
            parts.push_back(font.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (!parts[0].empty()) s.font.name = parts[0];
        if (parts.size() > 1 && std::atoi(parts[1].c_str()) > 0) s.font.size = std::atoi(parts[1].c_str());
        // The style is set only when both the bold and the italic field are present: bold gives 1,
        // italic gives 2, and both give 3.
        if (parts.size() > 3) s.font.style = (std::atoi(parts[2].c_str()) != 0 ? 1 : 0) | (std::atoi(parts[3].c_str()) != 0 ? 2 : 0);
    }
    // Shows the table for the game's current score.
    ShowScores(g, g.run.world.score);
}

#undef FN

// Each count matches the arguments its handler reads from a; for example, show_message_ext reads
// a[0] to a[3] and lists 4.
const RFunctionDefinition<RDialogsCalls> kFunctions[] = {
    {"show_message", Fn<F_show_message>, 1},
    {"show_question", Fn<F_show_question>, 1},
    {"show_info", Fn<F_show_info>, 0},
    {"load_info", Fn<F_load_info>, 1},
    {"highscore_show", Fn<F_highscore_show>, 1},
    {"highscore_set_background", Fn<F_highscore_set_background>, 1},
    {"highscore_set_border", Fn<F_highscore_set_border>, 1},
    {"highscore_set_font", Fn<F_highscore_set_font>, 3},
    {"highscore_set_strings", Fn<F_highscore_set_strings>, 3},
    {"highscore_set_colors", Fn<F_highscore_set_colors>, 3},
    {"highscore_show_ext", Fn<F_highscore_show_ext>, 7},
    {"highscore_clear", Fn<F_highscore_clear>, 0},
    {"highscore_add", Fn<F_highscore_add>, 2},
    {"highscore_add_current", Fn<F_highscore_add_current>, 0},
    {"highscore_value", Fn<F_highscore_value>, 1},
    {"highscore_name", Fn<F_highscore_name>, 1},
    {"draw_highscore", Fn<F_draw_highscore>, 4},
    {"show_message_ext", Fn<F_show_message_ext>, 4},
    {"message_background", Fn<F_message_background>, 1},
    {"message_button", Fn<F_message_button>, 1},
    {"message_alpha", Fn<F_message_alpha>, 1},
    {"message_text_font", Fn<F_message_text_font>, 4},
    {"message_button_font", Fn<F_message_button_font>, 4},
    {"message_input_font", Fn<F_message_input_font>, 4},
    {"message_mouse_color", Fn<F_message_mouse_color>, 1},
    {"message_input_color", Fn<F_message_input_color>, 1},
    {"message_position", Fn<F_message_position>, 2},
    {"message_size", Fn<F_message_size>, 2},
    {"message_caption", Fn<F_message_caption>, 2},
    {"show_menu", Fn<F_show_menu>, 2},
    {"show_menu_pos", Fn<F_show_menu_pos>, 4},
    {"get_integer", Fn<F_get_integer>, 2},
    {"get_string", Fn<F_get_string>, 2},
    {"get_color", Fn<F_get_color>, 1},
    {"get_open_filename", Fn<F_get_open_filename>, 2},
    {"get_save_filename", Fn<F_get_save_filename>, 2},
    {"get_directory", Fn<F_get_directory>, 1},
    {"get_directory_alt", Fn<F_get_directory_alt>, 2},
    {"action_message", Fn<F_action_message>, 1},
    {"action_if_question", Fn<F_action_if_question>, 1},
    {"action_show_info", Fn<F_action_show_info>, 0},
    {"action_highscore_show", Fn<F_action_highscore_show>, 5},
    {"action_highscore_clear", Fn<F_action_highscore_clear>, 0},
};

}  // namespace

// calls is handed to every registered handler as g.
void RegisterDialogFunctions(RLanguage& language, RDialogsCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}

/*
 * Binds the mplay_ functions of game code to the multiplayer state held in RMultiplayerCalls. Each
 * handler rounds or copies its RValue arguments, calls a Multiplayer routine, and stores a flag,
 * number or string in the result. The table at the end pairs each game-code name with its handler,
 * and RegisterMultiplayerFunctions hands that table to the language. Received messages go through
 * shared state: message_receive moves one queued message into m.current, and the message_id,
 * value, player and name functions read it until the next receive.
 */
#include "library/Function_Multiplayer.h"

#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "library/Multiplayer_Main.h"
#include "platform/Platform_Network.h"
#include "resources/Resource_Tables.h"

using namespace Multiplayer;

namespace {

using Args = RValue*;
using C = RMultiplayerCalls;

// Success and failure reach game code as reals, 1 and 0.
void Flag(RValue& r, bool b) { r.SetReal(b ? 1 : 0); }
// A number as an integer of the game language (rounded, ties to even), and as a player id.
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
// The id is rounded to 64 bits and then keeps only its low 32 bits, so -1 becomes 4294967295
// rather than being refused.
uint32_t PlayerId(const RValue& v) { return static_cast<uint32_t>(RoundToInt64(v.real)); }
// "true when it rounds to a positive number"
bool Positive(const RValue& v) { return RoundToInt64(v.real) > 0; }
// The string part of an argument, copied into a std::string for the Multiplayer calls.
std::string Text(const RValue& v) { return v.str.str(); }

// A player argument: an id (0: every player), or a name looked up in a freshly refreshed
// player list. False when no listed player has the name.
bool PlayerArgument(RMultiplayer& m, const RValue& v, uint32_t& id) {
    // Anything that is not a string counts as an id and is not checked against the player list, so
    // 2.6 is taken as player 3.
    if (!v.IsString()) {
        id = PlayerId(v);
        return true;
    }
    return PlayerIdByName(m, v.str.str(), id);
}

// ---- Connections ----

void F_mplay_init_ipx(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    // IPX, modem and serial all go through InitMissingService with their own connection kind, and
    // none of their arguments is read. Only TCP/IP passes values on.
    Flag(r, InitMissingService(g.multiplayer, kConnectionIpx));
}
void F_mplay_init_tcpip(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // The game id and application id from the resources go with the single text argument.
    Flag(r, InitTcpip(g.multiplayer, {g.resources.gameId, g.resources.applicationId}, Text(a[0])));
}
void F_mplay_init_modem(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    Flag(r, InitMissingService(g.multiplayer, kConnectionModem));
}
void F_mplay_init_serial(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    Flag(r, InitMissingService(g.multiplayer, kConnectionSerial));
}
void F_mplay_connect_status(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    // The stored connection kind is reported as the status number.
    r.SetReal(g.multiplayer.connectionKind);
}
void F_mplay_end(C& g, CInstance*, CInstance*, int32_t, RValue&, Args) { EndConnection(g.multiplayer); }
void F_mplay_ipaddress(C&, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    // The address comes from the platform layer, not from the multiplayer state, so no connection
    // is needed to read it.
    r.SetString(RString(Platform::LocalAddressText()));
}

// ---- Sessions ----

void F_mplay_session_mode(C& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // A value that rounds to 1 or more sets the mode. 0.4, 0 and negative values clear it.
    g.multiplayer.sessionMode = Positive(a[0]);
}
void F_mplay_session_create(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    Flag(r, CreateSession(g.multiplayer, Text(a[0]), Int(a[1]), Text(a[2])));
}
void F_mplay_session_find(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    // Whatever FindSessions returns becomes the result. session_name reads the m.sessions list by
    // index.
    r.SetReal(FindSessions(g.multiplayer));
}
void F_mplay_session_name(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    const RMultiplayer& m = g.multiplayer;
    const int64_t i = RoundToInt64(a[0].real);
    // The result is "" when there is no connection or the rounded index falls outside m.sessions.
    // Index 1.5 rounds to 2.
    r.SetString(RString(Connected(m) && i >= 0 && i < static_cast<int64_t>(m.sessions.size()) ? m.sessions[i].name : ""));
}
void F_mplay_session_join(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    const int64_t i = RoundToInt64(a[0].real);
    // The index is checked against 0 to INT32_MAX before narrowing, so a huge value fails instead
    // of wrapping. && stops JoinSession from running when the check fails.
    Flag(r, i >= 0 && i <= INT32_MAX && JoinSession(g.multiplayer, static_cast<int32_t>(i), Text(a[1])));
}
void F_mplay_session_status(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    r.SetReal(g.multiplayer.sessionStatus);
}
void F_mplay_session_end(C& g, CInstance*, CInstance*, int32_t, RValue&, Args) { EndSession(g.multiplayer); }

// ---- Players ----

void F_mplay_player_find(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    // Refreshes m.players. player_name and player_id read that list by index, so they show the
    // state as of the last refresh.
    r.SetReal(RefreshPlayers(g.multiplayer));
}
template <bool Name>
void F_PlayerField(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    const RMultiplayer& m = g.multiplayer;
    const int64_t i = RoundToInt64(a[0].real);
    // An index outside the list gives "" for the name and 0 for the id.
    const bool listed = i >= 0 && i < static_cast<int64_t>(m.players.size());
    if constexpr (Name) r.SetString(RString(listed ? m.players[i].name : ""));
    else r.SetReal(listed ? m.players[i].id : 0);
}

// ---- Shared data ----

void F_mplay_data_write(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // The key is rounded. The value is passed on whole, string or real.
    Flag(r, DataWrite(g.multiplayer, RoundToInt64(a[0].real), a[1]));
}
void F_mplay_data_read(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r = DataRead(g.multiplayer, RoundToInt64(a[0].real));
}
void F_mplay_data_mode(C& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // Same rule as session_mode: the mode is set when the value rounds to a positive number.
    g.multiplayer.dataMode = Positive(a[0]);
}

// ---- Messages ----

template <bool Guaranteed>
void F_MessageSend(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RMultiplayer& m = g.multiplayer;
    uint32_t to = 0;
    // When a name matches no listed player, this returns before r is set and nothing is sent.
    if (!PlayerArgument(m, a[0], to)) return;
    // The template flag chooses guaranteed or plain sending. The message id argument is rounded.
    Flag(r, SendMessage(m, to, Int(a[1]), a[2], Guaranteed));
}
void F_mplay_message_receive(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RMultiplayer& m = g.multiplayer;
    uint32_t from = 0;
    if (!PlayerArgument(m, a[0], from)) return;
    // Incoming messages are moved into the queue before the take, so a message that arrived since
    // the last call can be returned. QueueTake is given m.current to fill.
    TakeIncoming(m);
    Flag(r, QueueTake(m.queue, from, m.current));
}
void F_mplay_message_id(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) { r.SetReal(g.multiplayer.current.id); }
void F_mplay_message_value(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) { r = g.multiplayer.current.value; }
void F_mplay_message_player(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    r.SetReal(g.multiplayer.current.player);
}
void F_mplay_message_name(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    RMultiplayer& m = g.multiplayer;
    // The list is refreshed so that a sender who joined after the last player_find can still be
    // named. A sender who is no longer listed gives "(unknown)".
    RefreshPlayers(m);
    for (const RListedPlayer& p : m.players)
        if (p.id == m.current.player) {
            r.SetString(RString(p.name));
            return;
        }
    r.SetString(RString("(unknown)"));
}
void F_mplay_message_count(C& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    TakeIncoming(g.multiplayer);
    // Unlike receive, the argument goes only through PlayerId, so a name string is not looked up.
    r.SetReal(QueueCount(g.multiplayer.queue, PlayerId(a[0])));
}
void F_mplay_message_clear(C& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // Pending incoming messages are queued first so that the clear covers them as well.
    TakeIncoming(g.multiplayer);
    QueueClear(g.multiplayer.queue, PlayerId(a[0]));
}

// Each entry gives the game-code name, its handler wrapped by Fn, and a number.
const RFunctionDefinition<RMultiplayerCalls> kFunctions[] = {
    {"mplay_init_ipx", Fn<F_mplay_init_ipx>, 0},
    {"mplay_init_tcpip", Fn<F_mplay_init_tcpip>, 1},
    {"mplay_init_modem", Fn<F_mplay_init_modem>, 2},
    {"mplay_init_serial", Fn<F_mplay_init_serial>, 5},
    {"mplay_connect_status", Fn<F_mplay_connect_status>, 0},
    {"mplay_end", Fn<F_mplay_end>, 0},
    {"mplay_session_mode", Fn<F_mplay_session_mode>, 1},
    {"mplay_session_create", Fn<F_mplay_session_create>, 3},
    {"mplay_session_find", Fn<F_mplay_session_find>, 0},
    {"mplay_session_name", Fn<F_mplay_session_name>, 1},
    {"mplay_session_join", Fn<F_mplay_session_join>, 2},
    {"mplay_session_status", Fn<F_mplay_session_status>, 0},
    {"mplay_session_end", Fn<F_mplay_session_end>, 0},
    {"mplay_player_find", Fn<F_mplay_player_find>, 0},
    {"mplay_player_name", Fn<F_PlayerField<true>>, 1},
    {"mplay_player_id", Fn<F_PlayerField<false>>, 1},
    {"mplay_data_write", Fn<F_mplay_data_write>, 2},
    {"mplay_data_read", Fn<F_mplay_data_read>, 1},
    {"mplay_data_mode", Fn<F_mplay_data_mode>, 1},
    {"mplay_message_send", Fn<F_MessageSend<false>>, 3},
    {"mplay_message_send_guaranteed", Fn<F_MessageSend<true>>, 3},
    {"mplay_message_receive", Fn<F_mplay_message_receive>, 1},
    {"mplay_message_id", Fn<F_mplay_message_id>, 0},
    {"mplay_message_value", Fn<F_mplay_message_value>, 0},
    {"mplay_message_player", Fn<F_mplay_message_player>, 0},
    {"mplay_message_name", Fn<F_mplay_message_name>, 0},
    {"mplay_message_count", Fn<F_mplay_message_count>, 1},
    {"mplay_message_clear", Fn<F_mplay_message_clear>, 1},
    {"mplay_ipaddress", Fn<F_mplay_ipaddress>, 0},
};

}  // namespace

void RegisterMultiplayerFunctions(RLanguage& language, RMultiplayerCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}

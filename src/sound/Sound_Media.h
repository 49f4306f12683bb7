// The multimedia player's controls, the media command strings game code sends, and the CD
// functions built on them. This machine has no CD audio device: every "cdaudio" command has
// the empty answer, so the CD functions find no disc.
#pragma once

#include <cstdint>
#include <string>

struct RSound;

// Stops the multimedia player's medium (the medium stays loaded).
void StopPlayer(RSound& sound);
// Closes every medium of the player and of the media commands.
void CloseMedia(RSound& sound);
// Keeps the streams of media commands topped up for the next `frames` frames.
void AdvanceMedia(RSound& sound, int32_t frames);

// Carries out a media command string and returns its answer (at most 255 characters; empty
// for a command that fails or has no answer). Media files: open (with type, alias and
// wait), play (from, to, repeat, wait), stop, pause, resume, close (or "close all"), status
// (mode, length, position, ready), seek (to start, end or a position).
std::string MediaCommand(RSound& sound, const std::string& command);

// The number formed by the decimal digits of an answer (0 when it has none).
int64_t AnswerNumber(const std::string& answer);

// The CD functions, as their commands and answers make them.
void CdInit(RSound& sound);
bool CdPresent(RSound& sound);
int64_t CdNumber(RSound& sound);
bool CdPlaying(RSound& sound);
bool CdPaused(RSound& sound);
int64_t CdTrack(RSound& sound);
int64_t CdLength(RSound& sound);
int64_t CdTrackLength(RSound& sound, int64_t track);
int64_t CdPosition(RSound& sound);
int64_t CdTrackPosition(RSound& sound);
void CdPlay(RSound& sound, int64_t first, int64_t last);
void CdStop(RSound& sound);
void CdPause(RSound& sound);
void CdResume(RSound& sound);
void CdSetPosition(RSound& sound, int64_t position);
void CdSetTrackPosition(RSound& sound, int64_t position);
void CdOpenDoor(RSound& sound);
void CdCloseDoor(RSound& sound);

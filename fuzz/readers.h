#pragma once

#include <QByteArray>

// The program's readers of outside bytes, each fed as the bytes arrive from their source. A reader
// returns for a value read and for an input it refuses the way the program handles it; anything
// else (a crash, a sanitizer report, an exception the program does not expect, a broken promise
// of the reader) ends the run as a finding.
namespace orvelle::fuzz {

void readLibraryTree(const QByteArray &bytes);
void readPlaylist(const QByteArray &bytes);
void readSearchResults(const QByteArray &bytes);
void readLoginAnswer(const QByteArray &bytes);
void readServerInfo(const QByteArray &bytes);
void readSettingsFile(const QByteArray &bytes);
void readDiscordFrames(const QByteArray &bytes);
void readRequests(const QByteArray &bytes);

// Quiets Qt's logging: refused inputs are logged by design and would drown the fuzzer's output.
void quietLogging();

} // namespace orvelle::fuzz

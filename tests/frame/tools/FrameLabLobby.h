#pragma once
// frame-lab lobby-client: the client's side of the lobby exchange, headless.
int RunLobbyClient(int argc, const char* const* argv);

#pragma once
// Small services of the Kpl library and the code above it: numbers, time,
// random identifiers, paths and text, the machine's adapters and version,
// address resolution and connection age of a socket, and the process-wide
// registration of the socket workers' window class.
#include <cstdint>
#include <string>

#include "platform/Net.h"

// Longest path the path helpers take or write, terminator included.
constexpr int KPL_MAX_PATH = 260;
// Characters a random identifier holds, terminator included.
constexpr int KPL_RANDOM_ID_SIZE = 31;

// Halvings that bring n down to 1 (0 for n <= 1).
int KplFloorLog2(int n);
// 2 to the power n: 1 for n <= 0, 0 for n >= 31 (not an int).
int KplPow2(int n);
// Seconds since 1970, from the current clock.
int64_t KplGetCurrentTime();

// Fills n bytes from the system's random source: 1, or 0 when it gives none.
int KplRandomBytes(void* dst, int n);
// An empty text (room for KPL_RANDOM_ID_SIZE characters) receives 30 random
// lower-case hex digits: 1. A non-empty text is left alone: 0. Without random
// bytes the text stays empty, the failure is logged, and the result is 0:
// a predictable identifier is never made.
int KplMakeRandomId(char* text);

// The program's folder, ending with '/', into out (KPL_MAX_PATH): 1, or 0
// with an empty text when it does not fit.
int KplGetModuleDir(char* out);

// Parts of a path for KplSplitPath.
constexpr int KPL_PATH_DRIVE = 1;
constexpr int KPL_PATH_FOLDER = 2;
constexpr int KPL_PATH_NAME = 4;
constexpr int KPL_PATH_EXTENSION = 8;
// Writes into out (KPL_MAX_PATH) the chosen parts of path joined in the order
// drive, folder (with its trailing separator), name, extension (with its
// dot). Both '/' and '\' separate folders; a GBK character's trail byte is
// never taken for one. A path of KPL_MAX_PATH characters or more gives "".
// There are no drives here: that part is always empty.
void KplSplitPath(const char* path, int parts, char* out);
// 1 when the path names a folder (wantFolder 1) or something else (0).
int KplPathExists(const char* path, int wantFolder);
// Nothing when either is null; length -1 copies the whole text with its
// terminator; otherwise at most length characters, terminated only when the
// text is shorter.
void KplCopyString(char* dst, const char* src, int length);
// Appends two lower-case hex digits per byte.
void KplBytesToHex(const uint8_t* bytes, int count, std::string& text);

// Writes the 6-byte address of every Ethernet adapter, in interface-index
// order (all-zero addresses skipped), while whole addresses fit in
// capacityBytes; the number written, or -1 when the list cannot be had.
int GetEthernetMacAddresses(uint8_t* out, int capacityBytes);

// The version flags word, computed once per process: 1, or 0 when the system
// cannot say. This system is of the NT family and reports itself as a
// workstation (0x10000 | 0x20000); its kernel release names no Windows
// version, so no version bit is set.
int KplGetWindowsVersion(uint32_t* flags);

// "" gives the any-address; a dotted address, else a host-name lookup. The
// text is taken up to 127 characters. 1, or 0 when it cannot be resolved.
int KplResolveAddress(const char* host, int port, platform::Ipv4Endpoint* out);
// Seconds connected, or -1 for the handles -1 and 0 and a socket that is not
// connected.
int KplGetConnectTime(int socket);
int KplIsSocketConnected(int socket);

// The socket workers' window class stands for a process-wide registration:
// a worker starts only while it is registered. Register: 1, or 0 when it
// already is. Unregister: 1, or 0 when it was not.
int KplRegisterSocketWindowClass();
int KplUnregisterSocketWindowClass();
bool KplIsSocketWindowClassRegistered();

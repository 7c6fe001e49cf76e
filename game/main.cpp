#include <cstdio>

// The client's window and table are not built yet; the libraries below it are,
// and their test suites exercise them.
int main() {
    std::puts("trvk: the game client is not built yet; run ./scripts/test.sh to test its libraries.");
    return 0;
}

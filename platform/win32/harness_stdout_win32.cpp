// The Windows harness writes its output in binary mode, so that its lines end
// as the native harness's do and the two can be compared byte for byte.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {
const int standardOutputMode = _setmode(_fileno(stdout), _O_BINARY);
}  // namespace

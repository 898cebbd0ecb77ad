// Read-only data that makes a serial library larger than 64 KB on disk, as many makers' are: the
// loader's reading of its dependencies must not stop at a small size.
extern "C" __attribute__((visibility("default"))) const unsigned char kCltestPadding[160 * 1024] = {1};

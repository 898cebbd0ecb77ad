// The same steps as discover_and_correct.c, with the handles owned by small C++ wrappers so that
// every path closes what it opened.
// Build for Windows: x86_64-w64-mingw32-g++ discover_and_correct.cpp -I<kit>/include -L<kit>/x64 -lKvcore -static
// (-static links MinGW's C++ run time into the program, which then needs only Kvcore.dll beside it)
// Build for Linux: g++ discover_and_correct.cpp -I<kit>/linux-x64/include -L<kit>/linux-x64/lib -lkvcore
// (run with LD_LIBRARY_PATH=<kit>/linux-x64/lib and <kit>/linux-x64/lib for the simulated camera)
#include "Kvcore.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace kv {

// Puts the failing call's name and status number into what(), the text main prints before it
// returns 1.
struct Error : std::runtime_error {
    Error(const std::string& what, KvStatus status)
        : std::runtime_error(what + " failed with status " + std::to_string(status))
    {}
};

inline void Check(const char* what, KvStatus status)
{
    if (status != KV_SUCCESS)
        throw Error(what, status);
}

class Camera {
public:
    // When opening fails, Check throws out of the constructor and the destructor does not run, so
    // KvCloseCamera sees only handles that were opened.
    explicit Camera(uint32_t key) { Check("KvOpenCamera", KvOpenCamera(key, &handle_)); }
    ~Camera() { KvCloseCamera(handle_); }
    // A copy would hold the same handle and close it a second time.
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void Set(uint32_t parameter, uint32_t value)
    {
        Check("KvSetParameter", KvSetParameter(handle_, static_cast<int32_t>(parameter), value, 0));
    }
    uint32_t Get(uint32_t parameter) const
    {
        // There is room for one 32-bit value here, so Get suits single-value parameters, not one
        // that fills a buffer such as a row mask.
        uint32_t value = 0;
        Check("KvGetParameter", KvGetParameter(handle_, parameter, &value, nullptr));
        return value;
    }
    void Send(int32_t command) { Check("KvSendCommand", KvSendCommand(handle_, command)); }

private:
    KvCameraHandle handle_ = nullptr;
};

class Correction {
public:
    Correction(uint32_t cameraNumber, int32_t variant)
    {
        Check("KvImageOpen", KvImageOpen(cameraNumber, variant, &handle_));
    }
    ~Correction() { KvImageClose(handle_); }
    Correction(const Correction&) = delete;
    Correction& operator=(const Correction&) = delete;

    // The raw frame must hold height rows, each with the sensor's reference columns, if any, ahead
    // of its width pixels; its size is not checked here.
    void Correct(const std::vector<uint8_t>& raw, std::vector<uint8_t>& out, uint32_t width, uint32_t height,
                 uint32_t flags)
    {
        // The library writes through a bare pointer, so the room must exist before the call. The
        // output has no reference columns: 256 x 64 gives 16384 bytes.
        out.resize(static_cast<size_t>(width) * height);
        Check("KvImageCorrectData",
              KvImageCorrectData(handle_, raw.data(), out.data(), 0, 0, 0, 0, 0, width, height, flags, 0));
    }

private:
    KvImageHandle handle_ = nullptr;
};

inline std::vector<KvCameraDescriptor> Discover(const char* directory)
{
    std::vector<KvCameraDescriptor> cameras(16);
    // Goes in as the room in the array, 16 descriptors, and comes back as the number found, to
    // which the vector is then cut.
    uint32_t count = static_cast<uint32_t>(cameras.size());
    Check("KvEnumCameras", KvEnumCameras(directory, cameras.data(), &count));
    cameras.resize(count);
    return cameras;
}

} // namespace kv

int main(int argc, char** argv)
{
    try {
        auto cameras = kv::Discover(argc > 1 ? argv[1] : nullptr);
        std::printf("%u camera(s) found\n", static_cast<unsigned>(cameras.size()));
        if (cameras.empty())
            return 0;
        // Refers into the vector, which must therefore stay unchanged while d is in use.
        const KvCameraDescriptor& d = cameras.front();
        {
            // The inner block closes the camera before the correction starts, which needs only the
            // camera's number and sensor variant. A throw in here also closes it, on the way to
            // the catch below.
            kv::Camera camera(d.cameraKey);
            camera.Set(KV_PARAM_EXPOSURE, 1000);
            camera.Set(KV_PARAM_GAIN, 1);
            camera.Send(KV_CMD_START);
            camera.Send(KV_CMD_STOP);
            std::printf("camera %u: exposure %u us, period %u us\n", d.cameraNumber, camera.Get(KV_PARAM_EXPOSURE),
                        camera.Get(KV_PARAM_PERIOD));
        }
        const uint32_t width = 256, height = 64;
        const uint32_t referenceColumns = d.sensorVariant == 3 ? KV_REFERENCE_COLUMNS : 0;
        // Only variant 3 has reference columns in front of each row; they get the same value, 40,
        // as the pixels.
        std::vector<uint8_t> raw(static_cast<size_t>(referenceColumns + width) * height, 40);
        std::vector<uint8_t> corrected;
        kv::Correction correction(d.cameraNumber, static_cast<int32_t>(d.sensorVariant));
        correction.Correct(raw, corrected, width, height, 0);
        std::printf("corrected a %ux%u frame, first pixel %u\n", width, height, corrected[0]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

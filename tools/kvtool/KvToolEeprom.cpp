// Reading and programming the camera's EEPROM information block.
#include "KvToolEeprom.h"

#include <algorithm>

namespace {

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

} // namespace

std::string KvToolEepromProblem(const KvToolEepromRequest& request)
{
    if (!request.program)
        return "";
    if (request.block.empty())
        return "the block to program is empty";
    if (request.block.size() > kKvToolEepromBlockBytes)
        return "the block to program is longer than the 512-byte information block";
    std::string problem = KvToolBlockSignatureProblem(request.block.data(), request.block.size());
    if (!problem.empty())
        return "the block " + problem + ": not an information block";
    return "";
}

KvToolEepromResult KvToolEepromTransfer(KvCameraHandle camera, const KvToolEepromRequest& request)
{
    KvToolEepromResult result;
    result.error = KvToolEepromProblem(request);
    if (!result.error.empty()) {
        result.code = kExitFailure;
        result.refused = true;
        return result;
    }
    uint8_t block[kKvToolEepromBlockBytes] = {};
    size_t length = kKvToolEepromBlockBytes;
    if (request.program) {
        length = request.block.size();
        std::copy(request.block.begin(), request.block.end(), block);
    }
    KvStatus status = KvReadWriteEEPROM(camera, request.program ? 1 : 0, block, static_cast<int32_t>(length));
    if (status != KV_SUCCESS) {
        result.code = kExitFailure;
        result.error = std::string("EEPROM ") + (request.program ? "write" : "read") +
                       " failed: " + KvToolStatusText(status);
        return result;
    }
    if (request.program) {
        result.bytesProgrammed = length;
        return result;
    }
    result.block.assign(block, block + kKvToolEepromReadBytes);
    result.signatureProblem = KvToolBlockSignatureProblem(result.block.data(), result.block.size());
    return result;
}

KvJson KvToolEepromResultJson(const KvToolEepromResult& result)
{
    if (result.code != kExitOk)
        return KvJson{{"error", result.error}};
    if (result.block.empty())
        return KvJson{{"bytesProgrammed", result.bytesProgrammed}};
    return KvJson{{"length", result.block.size()},
                  {"hex", Hex(result.block)},
                  {"signatureProblem", result.signatureProblem.empty() ? KvJson(nullptr)
                                                                       : KvJson(result.signatureProblem)}};
}

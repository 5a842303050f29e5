// A plug-in's saved state handed back to it, as hosts restore a session or a preset: bytes in
// memory as the read-only stream that IComponent::setState and IEditController's setState and
// setComponentState read.
#pragma once

#include "host/Vst3Host.h"

#include <vector>

class Vst3StateStream final : public HostObject<vst3::IBStream>
{
public:
    explicit Vst3StateStream(const std::vector<unsigned char>& bytes) : bytes(bytes) {}

    // As much as is asked while any bytes are left; kResultFalse at the end.
    vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
    // A state handed back is not written to.
    vst3::tresult write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
    // kIBSeekSet, kIBSeekCur or kIBSeekEnd; a position outside the bytes is refused.
    vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult tell(vst3::int64* pos) override;

private:
    const std::vector<unsigned char>& bytes;
    vst3::int64 position = 0;
};

// The 32 hexadecimal digits of a class id's four words, as presets and hosts write it.
std::string classIdDigits(const vst3::TUID cid);

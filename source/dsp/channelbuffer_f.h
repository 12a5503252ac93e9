#pragma once

namespace velmora::dsp
{
// Owns one or more equally long channels of 32-byte aligned samples. Filled by
// the owner's configuration (allocate may run at the start of an audio block).
class channelbuffer_f
{
public:
    channelbuffer_f() = default;
    virtual ~channelbuffer_f();

    channelbuffer_f (const channelbuffer_f&) = delete;
    channelbuffer_f& operator= (const channelbuffer_f&) = delete;

    // One zeroed channel; samples <= 0 leaves the buffer as it is.
    void allocate (int samples);
    void clear() noexcept;
    void release() noexcept;
    // Exchanges the storage of two buffers; allocates nothing.
    void swap (channelbuffer_f& other) noexcept;

    // An index outside [0, channels) gives channel 0; an empty buffer gives null.
    float* getChannel (int index) const noexcept
    {
        if (channels == 0 || size == 0 || channelPointers == nullptr)
            return nullptr;
        return (index >= 0 && index < channels) ? channelPointers[index] : channelPointers[0];
    }

    float* L = nullptr;
    float* R = nullptr; // same as L with one channel
    int size = 0;
    int channels = 0;
    float** channelPointers = nullptr;
};
}

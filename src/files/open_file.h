// An open file as the line reader and writer hold it: the handle, and whether they close it.
#pragma once

#include "system/platform.h"

namespace telka {

// Moving it on leaves nothing to close behind.
struct OpenFile {
    Platform* platform = nullptr;
    Handle h = kNoHandle;
    bool owns = false;

    OpenFile() = default;
    OpenFile(Platform* p, Handle handle, bool own) : platform(p), h(handle), owns(own) {}
    OpenFile(OpenFile&& o) noexcept : platform(o.platform), h(o.h), owns(o.owns) { o.owns = false; o.h = kNoHandle; }
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile() { release(); }
    // Closes it now, if it is ours; false with st on a failure.
    bool release(Status* st = nullptr) {
        if (!owns || h == kNoHandle) return true;
        Status ignored;
        bool ok = platform->close(h, st ? *st : ignored);
        owns = false;
        h = kNoHandle;
        return ok;
    }
};

}  // namespace telka

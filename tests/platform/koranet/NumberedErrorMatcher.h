#pragma once
// The number of the NumberedError a call raises; 0 when it raises none.

#include "platform/koranet/NumberedError.h"

#include <functional>

inline long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const corvina::NumberedError& e) {
        return e.number();
    }
    return 0;
}

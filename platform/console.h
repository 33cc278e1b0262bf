// The local console: the terminal that started the board, or nothing when it runs headless.
#pragma once

#include <string_view>

class Console {
public:
    virtual ~Console() = default;
    // Shows text on the console as it stands.
    virtual void write(std::string_view text) = 0;
};

#pragma once
// The winter backgrounds, each painted from fixed seeds so every run gives the same pictures.

#include "Canvas.h"

#include <string>
#include <vector>

struct Background {
    std::string name;     // file name without extension
    Canvas (*paint)(int width, int height);
};

const std::vector<Background>& backgrounds();

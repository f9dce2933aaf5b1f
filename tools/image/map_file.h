// The map of a firmware image, from the record of the run that wrote it:
// every label and EQU name with its value, kind and place, and the code
// ranges with their sizes, as a text for people and for scripts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "driver/face.h"

namespace tarnel::image {

/// The text of NAME.map. `names` holds the name to print for each of the
/// record's files (by index); `image_size` is the size of the image. Three
/// sections: the labels by address (a label's value, code or internal RAM),
/// every label and EQU name by name (an EQU name stands for its text, shown
/// as its value), and the code ranges, counted in image bytes as the HEX
/// holds them, with their sizes in bytes.
std::string map_text(const face::Record& record, const std::vector<std::string>& names, std::size_t image_size);

}  // namespace tarnel::image

#pragma once
// What is wrong with an upload file as a whole, before any record is judged: a
// payload larger than its kind may hold, a data file without data, or a file that ends
// before the areas its header names (a broken download). Each has its own reason
// and fix, so that such a file is not blamed on a record.
#include <string>

#include "engine/upload_file.h"

// A phrase about the file ("the file ends at byte 30000; its header says 49272:
// download it again"); empty when its layout is sound.
std::string fileLayoutProblem(const LoadedImage& image);

#pragma once
// Before an upload: a USB adapter whose driver holds each answer back long
// enough to slow the upload, told once with the way to lower it, where the
// program cannot lower it itself. True when it told one.
#include <string>

class iUploadOutput;

bool tellSlowAdapter(const std::string& port, iUploadOutput& output);

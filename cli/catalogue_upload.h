#pragma once
// upload --catalogue DIR|FILE [--version V]: the file to upload taken from the
// maker's catalogue for the device that answers on the port.
#include "cli/upload_command.h"

int runCatalogueUpload(const UploadOptions& options);

// Many files converted at once: a pool of threads takes the planned files in turn.
#pragma once

#include <vector>

#include "companions/convert/batch_plan.h"
#include "companions/convert/batch_report.h"
#include "companions/convert/image_to_picture.h"
#include "companions/convert/picture_to_png.h"

// The cores this process may run on (its CPU affinity), at least 1.
unsigned AvailableCores();

// Converts every planned file, the biggest first, with `jobs` threads (0: AvailableCores()),
// each with the options of its direction, and reports each to `report` as it ends; a refused
// one counts as failed. Each output is written whole or not at all, whatever the others do.
void RunBatch(const std::vector<BatchItem>& plan, const ToPictureOptions& toPicture,
              const PictureToPngOptions& toPng, unsigned jobs, BatchReport& report);

// A run record as one line of the history file: a JSON object on one line
// (JSON Lines), and back.
//
//   {"time":"2026-12-13T10:04:05Z","host":"lab-3","board":"KX58-0001",
//    "front_end":"kxupdate","outcome":"failed","error_code":"06",
//    "driver_error":152,"driver_error_name":"CAM_ERROR_...",
//    "package_sha256":"9f86d0...","package_versions":{"FPGA1":"01_02_00",...},
//    "installed_before":{"FPGA1":"V01.01.00",...},"retries":{"FPGA1":0,...},
//    "written":["FPGA1"]}
//
// error_code is the message's two digits or null; a version or digest that
// is not known is null. Component keys are the components' labels; written
// lists the components written to the end, in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "history/json_value.h"
#include "history/run_record.h"

namespace kx {

JsonValue RecordJson(const RunRecord& record);

// RecordJson on one line, without a line end.
std::string RecordLine(const RunRecord& record);

struct RecordRead {
  std::optional<RunRecord> record;
  std::string problem;  // why the line is no record: the one cause found first
};

// A line of the history file (without its line end) as a record. time,
// board and outcome must be there; a member that is there must have its
// type; members this program does not know are passed over, so that a
// history that a later version adds to stays readable.
RecordRead ReadRecordLine(std::string_view line);

}  // namespace kx

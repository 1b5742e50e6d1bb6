// The digest of the package a data set holds, as its file was stored: what
// `sha256sum DERadori.kx` prints for the file that was loaded, so that a
// record of a run can be matched with the file that was shipped.
#pragma once

#include <optional>

#include "updatedata/sha256.h"
#include "updatedata/update_data_set.h"

namespace kx {

// None when no package is loaded, or when there is no memory for the
// stored form, which is made again from the loaded one to be hashed.
std::optional<Sha256Digest> StoredPackageDigest(const UpdateDataSet& data);

}  // namespace kx

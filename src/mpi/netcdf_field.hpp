#pragma once

// A field held as a 2-D variable of a NetCDF file (double or float): its
// shape and fill value, and one block of it read as binary64 values. Each
// process opens the file itself and reads only its own block.

#include "mpi/decomposition.hpp"

#include <optional>
#include <string>
#include <vector>

namespace sshsum {

struct NetcdfField {
  int file = -1;                     // the NetCDF id of the open file
  int variable = -1;                 // the variable's id
  std::size_t rows = 0, columns = 0; // its first and second dimension
  // The value that marks a missing one: the variable's _FillValue, or the
  // library's default fill of its type when it has none; no value when
  // the variable is written without fill.
  std::optional<double> fill;
};

struct NetcdfFailure {
  enum Kind {
    none,
    file,     // cannot be opened, or is not a NetCDF file
    variable, // no such variable, not 2-D, not double or float
    block,    // this process's block cannot be read
  } kind = none;
  std::string message;
};

// Opens `path` and finds `variable` in it.
NetcdfFailure open_netcdf_field(const std::string &path,
                                const std::string &variable,
                                NetcdfField &field);

// Reads `block` of the variable (nc_get_vara_double on its hyperslab)
// into `values`, row by row.
NetcdfFailure read_netcdf_block(const NetcdfField &field, const Block &block,
                                std::vector<double> &values);

void close_netcdf_field(NetcdfField &field);

} // namespace sshsum

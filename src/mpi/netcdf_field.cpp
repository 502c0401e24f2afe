/*
 * Reads a field stored as a 2-D NetCDF variable: open_netcdf_field opens the file, checks the
 * variable is two-dimensional and double or float, and records its shape and fill value;
 * read_netcdf_block then reads one rectangular block as doubles, and close_netcdf_field releases
 * the file. Each failure comes back as a NetcdfFailure whose kind picks the exit status and whose
 * message carries the library's own text. When open fails after the file itself opened, the file
 * stays open, and the caller's close_netcdf_field is what closes it.
 */
#include "mpi/netcdf_field.hpp"

#include "report/methods_output.hpp"
#include "report/text_lines.hpp"

#include <netcdf.h>

#include <new>

namespace sshsum {
namespace {

// Appends nc_strerror's text for the library status to the caller's description.
NetcdfFailure failure(NetcdfFailure::Kind kind, const std::string &what,
                      int status) {
  return {kind, what + ": " + nc_strerror(status)};
}

} // namespace

NetcdfFailure open_netcdf_field(const std::string &path,
                                const std::string &variable,
                                NetcdfField &field) {
  // 1. The file and the variable.
  if (const int status = nc_open(path.c_str(), NC_NOWRITE, &field.file);
      status != NC_NOERR) {
    // Reset to -1 so that close_netcdf_field later skips nc_close for a file that was never
    // opened.
    field.file = -1;
    return failure(NetcdfFailure::file, path + ": cannot be opened", status);
  }
  // Later failures name the variable as path:variable, the form it has on the command line.
  const std::string name = path + ":" + variable;
  if (const int status =
          nc_inq_varid(field.file, variable.c_str(), &field.variable);
      status != NC_NOERR)
    return failure(NetcdfFailure::variable,
                   path + ": no variable '" + variable + "'", status);
  // 2. Two dimensions, double or float.
  int dimensions = 0;
  nc_type type = NC_NAT;
  // Passing nullptr skips the name, dimension ids and attribute count, which are not needed here.
  if (const int status = nc_inq_var(field.file, field.variable, nullptr, &type,
                                    &dimensions, nullptr, nullptr);
      status != NC_NOERR)
    return failure(NetcdfFailure::variable, name, status);
  if (dimensions != 2)
    return {NetcdfFailure::variable, name + ": has " +
                                         std::to_string(dimensions) +
                                         " dimensions, not the 2 of a field"};
  if (type != NC_DOUBLE && type != NC_FLOAT)
    return {NetcdfFailure::variable,
            name + ": is not a double or float variable"};
  int ids[2] = {0, 0};
  nc_inq_vardimid(field.file, field.variable, ids);
  // The first dimension gives the rows and the second the columns, so blocks are read row-major.
  nc_inq_dimlen(field.file, ids[0], &field.rows);
  nc_inq_dimlen(field.file, ids[1], &field.columns);
  // 3. The fill value, in the variable's own type.
  int no_fill = 0;
  // nc_inq_var_fill writes the fill in the variable's own type, so a float variable needs a float
  // to receive it; widening it to double is exact, so it compares equal to the same value read
  // through nc_get_vara_double. A nonzero no_fill leaves fill empty.
  if (type == NC_DOUBLE) {
    double fill = 0.0;
    if (nc_inq_var_fill(field.file, field.variable, &no_fill, &fill) ==
            NC_NOERR &&
        no_fill == 0)
      field.fill = fill;
  } else {
    float fill = 0.0f;
    if (nc_inq_var_fill(field.file, field.variable, &no_fill, &fill) ==
            NC_NOERR &&
        no_fill == 0)
      field.fill = static_cast<double>(fill);
  }
  return {};
}

NetcdfFailure read_netcdf_block(const NetcdfField &field, const Block &block,
                                std::vector<double> &values) {
  // Ranges are 1-based and inclusive: a block with first_row 0 and 10 rows reads "rows 1 to 10".
  const std::string where =
      "its block (rows " + count_text(block.first_row + 1) + " to " +
      count_text(block.first_row + block.rows) + ", columns " +
      count_text(block.first_column + 1) + " to " +
      count_text(block.first_column + block.columns) + ")";
  try {
    // A process short of memory reports a block failure, which goes through agree like any other,
    // instead of letting bad_alloc reach MPI_Abort.
    values.assign(block.size(), 0.0);
  } catch (const std::bad_alloc &) {
    return {NetcdfFailure::block, "no memory for " + where + ", " +
                                      count_text(block.size()) + " values"};
  }
  // start and count select the block's hyperslab; the values arrive in row-major order, matching
  // the block's own layout.
  const std::size_t start[2] = {block.first_row, block.first_column};
  const std::size_t count[2] = {block.rows, block.columns};
  if (const int status = nc_get_vara_double(field.file, field.variable, start,
                                            count, values.data());
      status != NC_NOERR)
    return failure(NetcdfFailure::block, "cannot read " + where, status);
  return {};
}

void close_netcdf_field(NetcdfField &field) {
  if (field.file >= 0)
    nc_close(field.file);
  field.file = -1;
}

} // namespace sshsum

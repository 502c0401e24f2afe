#pragma once

// Every error number a run can end with: the exit status of the run and the
// key of its message in the message table (io/message_table.hpp).

namespace sshsum {

enum ErrorNumber : int {
  kErrorAccessDenied = 9,      // permission to access file denied
  kErrorEndOfFile = 24,        // a further record is needed
  kErrorClose = 28,            // CLOSE error
  kErrorFileNotFound = 29,     // file or folder not found, the empty name
  kErrorOpenFailure = 30,      // any other open failure
  kErrorWrite = 38,            // a write or the cut after it failed
  kErrorReadFailed = 39,       // the file cannot be read
  kErrorWorkMemory = 41,       // insufficient virtual memory
  kErrorNoSuchDevice = 42,     // a socket, a device without a driver
  kErrorFileName = 43,         // a name that cannot be used as given
  kErrorReadOnly = 47,         // a write to a unit opened for reading only
  kErrorListSyntax = 59,       // list-directed syntax error
  kErrorInputConversion = 64,  // a value is refused
  kErrorBufferMemory = 98,     // the read-ahead buffer cannot grow
  kErrorProgramAborting = 200, // a console event ends the run
};

} // namespace sshsum

// The file-open dialog of a Linux desktop: GTK 3's GtkFileChooserNative,
// which asks the desktop's portal for its own dialog where there is one and
// shows GTK's file chooser otherwise.
//
// GTK is loaded when the dialog is asked for (dlopen), never at program
// start: a run without a desktop neither loads nor needs it, and the build
// needs no GTK header either: the few functions used are declared here
// from the library's documented C interface, with its objects as opaque
// pointers.
//
//   1. No display named (WAYLAND_DISPLAY, DISPLAY): unavailable.
//   2. Load libgtk-3.so.0 and find the functions; route GLib's log output
//      away from standard error (it carries the run's error reports only);
//      keep GTK from setting the process's locale (the report's numbers
//      are written in the C locale); connect to the display
//      (gtk_init_check). Any failure: unavailable, and GTK is not tried
//      again in this run.
//   3. Make the dialog: title, the filters with the first one selected
//      (each pattern made case-blind: "*.dat" becomes "*.[dD][aA][tT]";
//      "*.*" becomes "*"), the initial folder; run it (a main loop of its
//      own until the user answers).
//   4. Accepted: the file's path; a name without a dot that names no
//      existing file gets the default extension. Anything else: cancelled.
//   5. Let GTK take the window off the screen before the run goes on.
//
// The floating-point environment (MXCSR, the x87 control word) is saved
// before GTK runs any code and put back afterwards.

#include "platform/console_signals.hpp"
#include "platform/file_dialog.hpp"

#include "platform/processor_state.hpp"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <vector>

namespace sshsum {
namespace {

// GTK and GLib's C interface, as documented; objects stay opaque.
using gboolean = int;
using gint = int;
using GtkObject = void; // GtkFileChooserNative, GtkFileFilter, ...
using GLogWriter = int (*)(int level, const void *fields, std::size_t count,
                           void *data);
constexpr int kActionOpen = 0;       // GTK_FILE_CHOOSER_ACTION_OPEN
constexpr gint kResponseAccept = -3; // GTK_RESPONSE_ACCEPT
constexpr int kLogWriterHandled = 1; // G_LOG_WRITER_HANDLED

struct GtkFunctions {
  void (*disable_setlocale)() = nullptr;
  gboolean (*init_check)(int *, char ***) = nullptr;
  GtkObject *(*native_new)(const char *title, GtkObject *parent, int action,
                           const char *accept, const char *cancel) = nullptr;
  gint (*native_run)(GtkObject *) = nullptr;
  GtkObject *(*filter_new)() = nullptr;
  void (*filter_set_name)(GtkObject *, const char *) = nullptr;
  void (*filter_add_pattern)(GtkObject *, const char *) = nullptr;
  void (*add_filter)(GtkObject *, GtkObject *) = nullptr;
  void (*set_filter)(GtkObject *, GtkObject *) = nullptr;
  gboolean (*set_current_folder)(GtkObject *, const char *) = nullptr;
  char *(*get_filename)(GtkObject *) = nullptr;
  gboolean (*events_pending)() = nullptr;
  gboolean (*main_iteration_do)(gboolean blocking) = nullptr;
  void (*gdk_flush)() = nullptr;
  void (*g_free)(void *) = nullptr;
  void *(*g_object_unref)(void *) = nullptr;
  void (*g_log_set_writer_func)(GLogWriter, void *, void (*)(void *)) = nullptr;
};

template <typename Function>
bool find_function(void *library, const char *name, Function &function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

bool find_functions(void *library, GtkFunctions &f) {
  return find_function(library, "gtk_disable_setlocale", f.disable_setlocale) &&
         find_function(library, "gtk_init_check", f.init_check) &&
         find_function(library, "gtk_file_chooser_native_new", f.native_new) &&
         find_function(library, "gtk_native_dialog_run", f.native_run) &&
         find_function(library, "gtk_file_filter_new", f.filter_new) &&
         find_function(library, "gtk_file_filter_set_name",
                       f.filter_set_name) &&
         find_function(library, "gtk_file_filter_add_pattern",
                       f.filter_add_pattern) &&
         find_function(library, "gtk_file_chooser_add_filter", f.add_filter) &&
         find_function(library, "gtk_file_chooser_set_filter", f.set_filter) &&
         find_function(library, "gtk_file_chooser_set_current_folder",
                       f.set_current_folder) &&
         find_function(library, "gtk_file_chooser_get_filename",
                       f.get_filename) &&
         find_function(library, "gtk_events_pending", f.events_pending) &&
         find_function(library, "gtk_main_iteration_do", f.main_iteration_do) &&
         find_function(library, "gdk_flush", f.gdk_flush) &&
         find_function(library, "g_free", f.g_free) &&
         find_function(library, "g_object_unref", f.g_object_unref) &&
         find_function(library, "g_log_set_writer_func",
                       f.g_log_set_writer_func);
}

int drop_log_message(int, const void *, std::size_t, void *) {
  return kLogWriterHandled;
}

bool display_named() {
  for (const char *variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char *value = std::getenv(variable);
    if (value && *value)
      return true;
  }
  return false;
}

// GTK loaded and connected to the display, or nullptr. Tried once a run.
const GtkFunctions *gtk_on_display() {
  static const GtkFunctions *const ready = []() -> const GtkFunctions * {
    static GtkFunctions functions;
    void *library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
      return nullptr;
    if (!find_functions(library, functions))
      return nullptr; // stays loaded: GLib cannot be unloaded safely
    functions.g_log_set_writer_func(drop_log_message, nullptr, nullptr);
    functions.disable_setlocale();
    if (!functions.init_check(nullptr, nullptr))
      return nullptr;
    return &functions;
  }();
  return ready;
}

// One ";"-separated wildcard pattern as GTK matches it: letters as a
// bracket of both cases, "*.*" as "*".
std::string case_blind_pattern(std::string_view pattern) {
  if (pattern == "*.*")
    return "*";
  std::string blind;
  for (const char c : pattern) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      blind += c;
      continue;
    }
    const char lower = static_cast<char>(c | 0x20);
    blind += '[';
    blind += lower;
    blind += static_cast<char>(lower - 0x20);
    blind += ']';
  }
  return blind;
}

void add_filters(const GtkFunctions &f, GtkObject *dialog,
                 std::span<const FileDialogFilter> filters) {
  for (std::size_t i = 0; i < filters.size(); ++i) {
    GtkObject *filter = f.filter_new();
    f.filter_set_name(filter, std::string(filters[i].label).c_str());
    std::string_view patterns = filters[i].patterns;
    while (!patterns.empty()) {
      const std::size_t end = patterns.find(';');
      const std::string_view one = patterns.substr(0, end);
      if (!one.empty())
        f.filter_add_pattern(filter, case_blind_pattern(one).c_str());
      patterns.remove_prefix(end == std::string_view::npos ? patterns.size()
                                                           : end + 1);
    }
    // The chooser takes the filter's floating reference.
    f.add_filter(dialog, filter);
    if (i == 0)
      f.set_filter(dialog, filter);
  }
}

// The chosen path, with the default extension after a name without a dot
// that names no existing file (a name typed in the dialog).
std::string with_default_extension(std::string path,
                                   std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name =
      std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  struct stat status;
  if (!extension.empty() && !name.empty() &&
      name.find('.') == std::string_view::npos &&
      ::stat(path.c_str(), &status) != 0) {
    path += '.';
    path += extension;
  }
  return path;
}

FileDialogResult run_dialog(const GtkFunctions &f,
                            const FileDialogRequest &request) {
  const std::string title(request.title);
  GtkObject *dialog =
      f.native_new(title.c_str(), nullptr, kActionOpen, "_Open", "_Cancel");
  if (!dialog)
    return {};
  add_filters(f, dialog, request.filters);
  if (!request.initial_folder.empty())
    f.set_current_folder(dialog, std::string(request.initial_folder).c_str());
  FileDialogResult result{FileDialogStatus::cancelled, {}};
  if (f.native_run(dialog) == kResponseAccept) {
    if (char *name = f.get_filename(dialog)) {
      result = {FileDialogStatus::chosen,
                with_default_extension(name, request.default_extension)};
      f.g_free(name);
    }
  }
  f.g_object_unref(dialog);
  // Take the window off the screen now, not whenever GTK next runs.
  while (f.events_pending())
    f.main_iteration_do(0);
  f.gdk_flush();
  return result;
}

} // namespace

FileDialogResult show_file_open_dialog(const FileDialogRequest &request) {
  console_events_may_wait(); // the dialog waits for a person
  if (!display_named())
    return {};
  const std::uint32_t mxcsr = read_mxcsr();
  const std::uint16_t x87_control = read_x87_control_word();
  FileDialogResult result;
  if (const GtkFunctions *f = gtk_on_display())
    result = run_dialog(*f, request);
  write_x87_control_word(x87_control);
  write_mxcsr(mxcsr);
  return result;
}

} // namespace sshsum

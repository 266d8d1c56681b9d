#include "run_control.h"

#include <cerrno>
#include <new>
#include <string_view>
#include <utility>
#include <unistd.h>

#include "faults.h"
#include "points.h"
#include "run.h"
#include "stop.h"
#include "tokenizer.h"

namespace korvel {
namespace {

// A missing or blank argument stops the run with its own message.
// File names are taken whole (a longer name is never cut: a cut name would
// open or create another file); trailing blanks are not part of a name.
bool take_name(Run& run, const std::vector<std::string>& args, std::size_t index,
               std::string& name, const char* missing) {
  std::string_view arg = index < args.size() ? std::string_view(args[index]) : std::string_view();
  int n = nblen(arg);
  if (n == 0) {
    run.free.clear().text(missing);
    say(run, run.free);
    return false;
  }
  name.assign(arg.substr(0, static_cast<std::size_t>(trimlen(arg))));
  return true;
}

RunOptions find_keywords(std::string_view option) {
  auto has = [&](std::string_view k) { return option.find(k) != std::string_view::npos; };
  RunOptions o;
  o.ascii = has("ascii");
  o.residual = has("residual");
  o.partial = has("partial");
  o.analytic = has("analytic");
  o.vector = has("vector");
  o.strain = has("strain");
  o.test = has("test");
  return o;
}

[[noreturn]] void stop_open_failure(Run& run, const std::string& name, int status,
                                    const char* stop_text, bool with_option) {
  run.free.clear().text("Error opening file: ").text(name_field(name));
  if (with_option) run.free.text(run.settings.option);
  say(run, run.free);
  say_ferror(run, status);
  throw Stop{kFailureStatus, stop_text};
}

// Closes the print file and puts it in place, unless that would replace a
// file the run has read (a grid or depth file of a card, by whatever name,
// link or path): that file then keeps every byte, and the print file's former
// content stays as it was.
void close_print(Run& run) {
  FileSlot& p = run.settings.print;
  if (const InputFile* in = input_replaced_by(run, p.name)) {
    run.print.discard();
    run.free.clear().text("Error closing file: ").text(name_field(p.name));
    say(run, run.free);
    run.free.clear().text(std::string("The output file is the ") + in->role + " " + in->name +
                          " of this run: it is left as it is.");
    say(run, run.free);
    throw Stop{kFailureStatus, "Could not close output file."};
  }
  p.status = run.print.close();
  if (p.status != 0) {
    run.free.clear().text("Error closing file: ").text(name_field(p.name));
    say(run, run.free);
    say_ferror(run, p.status);
    throw Stop{kFailureStatus, "Could not close output file."};
  }
}

// How the run ends: the status of the first failure, and the lines for
// standard error in the order the failures came.
struct RunEnd {
  int status = 0;
  std::string err_text;
  bool console_reported = false;  // the console's failure is on err_text already

  void fail(int s, const std::string& text) {
    if (status == 0) status = s;
    if (!text.empty()) err_text += text + "\n";
  }
  template <class Step>
  void guard(Step&& step) {
    try {
      step();
    } catch (const Stop& stop) {
      fail(stop.status, stop.text);
    } catch (const IoFailure& failure) {
      fail(failure.status, console_reported ? std::string() : failure.diagnostic);
      console_reported = true;
    } catch (const std::bad_alloc&) {
      fail(2, "korvel_init: out of memory");
    }
  }
};

void write_header(Run& run, const char* const* labels, std::size_t n, int width) {
  run.fixed.clear().lit("*");
  for (std::size_t k = 0; k < n; ++k) run.fixed.a(labels[k], width).x(1);
  run.print.line(run.fixed.str());
}

void write_derivative_headers(Run& run, const char* title) {
  static const char* const labels[] = {"X",      "Y",      "dr/dX",  "dr/dY",  "dr/dstrike", "dr/ddepth",
                                       "dr/ddip", "dr/dU1", "dr/dU2", "dr/dU3", "dr/dL",      "dr/dW"};
  static const char* const units[] = {"(km)",     "(km)",    "(mm/km)", "(mm/km)", "(mm/deg)", "(mm/km)",
                                      "(mm/deg)", "(mm/mm)", "(mm/mm)", "(mm/mm)", "(mm/km)",  "(mm/km)"};
  run.free.clear().text(title);
  run.print.write(run.free.str());
  write_header(run, labels, 12, 10);
  write_header(run, units, 12, 10);
}

void write_headers(Run& run) {
  const RunOptions& has = run.settings.has;
  if (has.residual) {
    run.fixed.clear().a("* X(km) Y(km) Dr(obs)(mm) ").a("Dr(calc)(mm) Dr(resid)(mm) ");
    run.print.line(run.fixed.str());
  }
  if (has.vector) {
    static const char* const labels[] = {"X(km)",   "Y(km)",     "uEast(mm)", "uNorth(mm)",
                                         "uUp(mm)", "normu(mm)", "korvel(mm)"};
    write_header(run, labels, 7, 10);
  }
  if (has.strain) {
    static const char* const labels[] = {"X(km)", "Y(km)", "duede", "duedn",
                                         "dunde", "dundn", "duzde", "duzdn"};
    write_header(run, labels, 8, 13);
  }
  if (has.partial) write_derivative_headers(run, "* Partial derivatives d(range)/d(parameter)");
  if (has.analytic) write_derivative_headers(run, "* Exact derivatives d(range)/d(parameter)");
}

}  // namespace

void korvel(Run& run, const std::vector<std::string>& args) {
  RunSettings& s = run.settings;
  s.pi = 3.141592653589793;
  run.look = LookGeometry{};

  if (!take_name(run, args, 0, s.points.name, "Need name of points file")) throw Stop{kFailureStatus, ""};
  if (!take_name(run, args, 1, s.faults.name, "Need name of faults file")) throw Stop{kFailureStatus, ""};
  if (!take_name(run, args, 2, s.print.name, "Need name of output file")) throw Stop{kFailureStatus, ""};
  {
    // The option string is a 16-character field: a longer argument is cut,
    // and a field that is blank asks for an option, whatever comes after it.
    std::string_view arg = args.size() > 3 ? std::string_view(args[3]) : std::string_view();
    arg = arg.substr(0, 16);
    if (nblen(arg) == 0) {
      run.free.clear().text("Need option.");
      say(run, run.free);
      throw Stop{kFailureStatus, ""};
    }
    s.option.assign(arg);
    s.option.resize(16, ' ');
  }

  s.has = find_keywords(s.option);
  const RunOptions& has = s.has;
  if (!(has.ascii || has.residual || has.partial || has.analytic || has.vector || has.strain)) {
    run.free.clear().text("Unknown option: ").text(s.option);
    say(run, run.free);
    throw Stop{kFailureStatus, ""};
  }
  run.free.clear().text("Option: ").text(s.option);
  say(run, run.free);

  s.points.status = run.points_file.open(s.points.name);
  if (s.points.status != 0) stop_open_failure(run, s.points.name, s.points.status, "Could not open points file.", false);
  s.faults.status = run.faults_file.open(s.faults.name);
  if (s.faults.status != 0) stop_open_failure(run, s.faults.name, s.faults.status, "Could not open faults file.", false);

  note_input(run, s.points.name, "points file");
  note_input(run, s.faults.name, "faults file");
  // The print file is created or replaced: it must not be one of the inputs.
  // It is written under a private name and put in place when it is closed
  // (close_print), so that nothing the run reads later is lost either.
  if (input_replaced_by(run, s.print.name) != nullptr) {
    run.free.clear().text("Error opening file: ").text(name_field(s.print.name)).text(s.option);
    say(run, run.free);
    run.free.clear().text("The output file is an input file of this run: it is left as it is.");
    say(run, run.free);
    throw Stop{kFailureStatus, "Could not open output file."};
  }
  s.print.status = run.print.open_staged(s.print.name);
  if (s.print.status != 0) stop_open_failure(run, s.print.name, s.print.status, "Could not open output file.", true);

  // The three echo lines go to the print file, then to the console.
  const std::pair<const char*, const std::string*> echoes[] = {
      {"* faults file =  ", &s.faults.name}, {"* points file =  ", &s.points.name}, {"* print  file =  ", &s.print.name}};
  for (const auto& [label, name] : echoes) {
    run.fixed.clear().a(label).a(*name);
    run.print.line(run.fixed.str());
  }
  for (const auto& [label, name] : echoes) {
    run.fixed.clear().a(label).a(*name);
    say(run, run.fixed);
  }
  write_headers(run);

  int nseg = read_faults(run);
  run.fixed.clear().a("Number of fault segments read in: ").x(1).i(nseg, 5);
  say(run, run.fixed);

  const long long npts = read_calc_points(run);
  run.fixed.clear().a("Number of ground points read in: ").x(1).i(npts, 7);
  say(run, run.fixed);

  close_print(run);
}

int korvel_main(const std::vector<std::string>& args, int out_fd, int err_fd) {
  Run run;
  run.console.attach(out_fd, "standard output");
  RunEnd end;
  end.guard([&] { korvel(run, args); });
  // After a stop the print file keeps what the run wrote and is put in place
  // as at the end of a run; one whose writing failed (reported by the row
  // writer) is dropped, and its former content stays.
  if (run.print.is_open()) {
    end.guard([&] {
      if (run.print.error() != 0) {
        run.print.discard();
      } else {
        close_print(run);
      }
    });
  }
  // Every end, a stop too, reports a console that could not be written.
  if (int e = run.console.flush(); e != 0 && !end.console_reported) {
    const IoFailure failure = console_failure(e);
    end.fail(failure.status, failure.diagnostic);
  }
  const std::string& err_text = end.err_text;
  for (std::size_t done = 0; done < err_text.size();) {
    ssize_t n = ::write(err_fd, err_text.data() + done, err_text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return end.status;
}

}  // namespace korvel

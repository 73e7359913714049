"""The end-to-end cases: files to lay out, arguments, the exact expected output and status.

Expected texts are written with a bare LF for every line feed the program writes; it
goes out as CR LF, so the runner turns each LF into CR LF before comparing. A lone CR
in a file shows up as it is.

The cases are grouped by concern, a module each; all_cases() lists them in their order
of running."""
from .common import *  # noqa: F401,F403
from .config_file import *  # noqa: F401,F403
from .code_pages import *  # noqa: F401,F403
from .command_line import *  # noqa: F401,F403
from .dictionary import *  # noqa: F401,F403
from .finder import *  # noqa: F401,F403
from .formats import *  # noqa: F401,F403
from .line_rules import *  # noqa: F401,F403
from .mends import *  # noqa: F401,F403
from .order import *  # noqa: F401,F403
from .platform import *  # noqa: F401,F403
from .readme import *  # noqa: F401,F403
from .report import *  # noqa: F401,F403


def all_cases():
    return (command_line_cases() + finder_cases() + report_cases() + long_line_cases()
            + mended_fault_cases() + code_page_cases() + hostile_cases() + output_cases()
            + failure_cases() + utf8_cases() + line_fault_cases() + pattern_cases()
            + option_cases() + format_cases() + fail_cases() + hint_cases() + example_cases()
            + whole_file_cases() + encoding_cases() + dictionary_cases() + scan_path_cases()
            + stranger_cases() + order_cases() + readme_cases() + mend_cases() + config_cases())

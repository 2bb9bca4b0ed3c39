#!/usr/bin/python3
# The list of functions left as they are by Asyncify: small modules assembled with binaryen's wasm-as, each function
# expected to be found pausing or listed as never pausing, and the module and script shapes the tool must refuse. A
# pausing function wrongly listed would stop the program at "unreachable" when it waits; one wrongly kept off the list
# only costs bytes; a shape the tool does not model could give either, so it fails the build.
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'platform', 'web'))
import never_pausing  # noqa: E402

# Every module imports these; the script's table names them as an optimised link does, shortened, and gives that
# table to the module under the name of its one module of imports.
IMPORTS = '''
 (type $v (func))
 (type $vi (func (param i32)))
 (type $iii (func (param i32 i32) (result i32)))
 (import "env" "a" (func $sleep))
 (import "env" "b" (func $invoke_vi (param i32 i32)))
 (import "env" "c" (func $wait_form (param i32)))
 (import "env" "d" (func $log (param i32)))
'''
TABLE = '"a":_emscripten_sleep,"b":invoke_vi,"c":__asyncjs__coil_wait_form,"d":_coil_log'
SCRIPT = 'var asmLibraryArg={' + TABLE + '};function createWasm(){var info={"env":asmLibraryArg};}'

CASES = [
    ('direct calls carry a pause up to every caller, and only to them',
     '''(func $Show (param i32) (call $wait_form (local.get 0)))
        (func $Click (call $Show (i32.const 0)))
        (func $Nap (call $sleep))
        (func $Paint (call $log (i32.const 1)))
        (func $Step (call $Paint))''',
     {'Show', 'Click', 'Nap'}, {'Paint', 'Step'}),
    ('a call through the table reaches the functions of its type there, not those of another type',
     '''(table 4 funcref)
        (elem (i32.const 1) $Handler $Less $Quiet)
        (func $Handler (param i32) (call $sleep))
        (func $Less (param i32 i32) (result i32) (i32.const 0))
        (func $Quiet (param i32))
        (func $Fire (param i32) (call_indirect (type $vi) (i32.const 0) (local.get 0)))
        (func $Sort (param i32) (drop (call_indirect (type $iii) (i32.const 1) (i32.const 2) (local.get 0))))''',
     {'Handler', 'Fire'}, {'Less', 'Quiet', 'Sort'}),
    ('a call made inside a try with a constant reaches that function alone; with a pointer, all of its type',
     '''(table 4 funcref)
        (elem (i32.const 1) $Handler $Quiet)
        (func $Handler (param i32) (call $sleep))
        (func $Quiet (param i32))
        (func $TryQuiet (call $invoke_vi (i32.const 2) (i32.const 7)))
        (func $TryHandler (call $invoke_vi (i32.const 1) (i32.const 7)))
        (func $TryPointer (param i32) (call $invoke_vi (local.get 0) (i32.const 7)))
        (func $TryAfterBlock (param i32)
          (call $invoke_vi (block (result i32) (drop (local.get 0)) (i32.const 2)) (i32.const 7)))''',
     {'Handler', 'TryHandler', 'TryPointer', 'TryAfterBlock'}, {'Quiet', 'TryQuiet'}),
    ("operator new's handler is called only if the program can set one",
     '''(table 2 funcref)
        (elem (i32.const 1) $Offer)
        (func $Offer (call $sleep))
        (func $operator\\20new\\28unsigned\\20long\\29 (param i32) (call_indirect (type $v) (local.get 0)))''',
     {'Offer'}, {'operator new(unsigned long)'}),
    ("operator new's handler is followed once std::set_new_handler is in the program",
     '''(table 2 funcref)
        (elem (i32.const 1) $Offer)
        (func $Offer (call $sleep))
        (func $operator\\20new\\28unsigned\\20long\\29 (param i32) (call_indirect (type $v) (local.get 0)))
        (func $std::set_new_handler\\28void\\20\\28*\\29\\28\\29\\29 (param i32))''',
     {'Offer', 'operator new(unsigned long)'}, {'std::set_new_handler(void (*)())'}),
    ("the runtime's type matching reaches only its own classes' methods",
     '''(table 3 funcref)
        (elem (i32.const 1) $Handler $__cxxabiv1::search)
        (func $Handler (param i32) (call $sleep))
        (func $__cxxabiv1::search (param i32))
        (func $__dynamic_cast (param i32) (call_indirect (type $vi) (i32.const 0) (local.get 0)))''',
     {'Handler'}, {'__cxxabiv1::search', '__dynamic_cast'}),
    ("names Asyncify or Emscripten would read as patterns, and numbered twins, are kept off the list",
     '''(func $Paint (param i32))
        (func $Paint.1 (param i32))
        (func $Fire\\28TObject*\\29 (param i32))
        (func $Fire\\28TObjectList\\29 (param i32) (call $sleep))
        (func $Quiet\\28TObject*\\29 (param i32))
        (func $a#b (param i32))''',
     {'Fire(TObjectList)'}, {'Quiet(TObject*)'}),
]

CASES = [(what, functions, SCRIPT, pausing, listed) for what, functions, pausing, listed in CASES] + [
    ('a 64-bit argument passed whole (the script takes a BigInt): invoke_vij reaches the functions of its type',
     '''(import "env" "e" (func $invoke_vij (param i32 i32 i64)))
        (table 3 funcref)
        (elem (i32.const 1) $Seek $Mark)
        (func $Seek (param i32 i64) (call $sleep))
        (func $Mark (param i32))
        (func $TrySeek (param i32) (call $invoke_vij (local.get 0) (i32.const 1) (i64.const 5)))''',
     SCRIPT.replace(TABLE, TABLE + ',"e":invoke_vij'), {'Seek', 'TrySeek'}, {'Mark'}),
]

# A module whose function $Marker's body holds three constants, then select, drop, nop, nop: four bytes that a case
# may replace by an instruction wasm-as cannot write.
MARKER = '(func $Marker (drop (select (i32.const 0) (i32.const 0) (i32.const 0))) (nop) (nop))'
MARKED = bytes.fromhex('410041004100') + bytes.fromhex('1b1a0101')
TABLE_OF_ONE = '(table 2 funcref) (elem (i32.const 1) $Quiet) (func $Quiet (param i32))'

# What the tool refuses, each with the words that say why: (what, module text, script, bytes put in for the marker's
# four, message).
REFUSED = [
    ("the script's table of imports not found", '', 'var wasmExports={"a":_emscripten_sleep};', None,
     'table of imports was found 0 times'),
    ("the script's table of imports found twice", '', SCRIPT + SCRIPT, None, 'table of imports was found 2 times'),
    ("the script's table of imports holding more than plain names", '',
     SCRIPT.replace('"b":invoke_vi', '"b":Module.invoke_vi'), None, 'holds more than plain names'),
    ("the script's table naming an import twice", '', SCRIPT.replace('"d":_coil_log', '"c":_coil_log'), None,
     'holds more than plain names'),
    ('an import the script does not name', '', SCRIPT.replace(',"d":_coil_log', ''), None,
     'imports env.d, which the script'),
    ('imports under a module name the script does not give them', '',
     SCRIPT.replace('{"env":asmLibraryArg}', '{"a":asmLibraryArg}'), None, 'imports env.a, which the script'),
    ("the script's module names not found", '', SCRIPT.replace('var info=', 'var imports='), None,
     'modules of imports .* were found 0 times'),
    ('invoke_vij split into 32-bit halves for the script',
     '(import "env" "e" (func $legalimport_vij (param i32 i32 i32 i32)))',
     SCRIPT.replace(TABLE, TABLE + ',"e":invoke_vij'), None, 'invoke_vij has a type its name does not spell'),
    ("invoke_j's 64-bit result split in two", '(import "env" "e" (func $lowhalf (param i32) (result i32)))',
     SCRIPT.replace(TABLE, TABLE + ',"e":invoke_j'), None, 'invoke_j has a type its name does not spell'),
    ('invoke_ii given a type other than its name says', '(import "env" "e" (func $other (param i32 i32)))',
     SCRIPT.replace(TABLE, TABLE + ',"e":invoke_ii'), None, 'invoke_ii has a type its name does not spell'),
    ("the link's stubs for 64-bit values", '(func $legalfunc$invoke_vij (param i32 i32 i64))', SCRIPT, None,
     r'split 64-bit values for the script: legalfunc\$invoke_vij'),
    ('table.set', TABLE_OF_ONE + '(func $Put (table.set 0 (i32.const 0) (ref.func $Quiet)))', SCRIPT, None,
     r'changes its table \(table.set\)'),
    ('table.grow', TABLE_OF_ONE + '(func $More (drop (table.grow 0 (ref.null func) (i32.const 1))))', SCRIPT, None,
     r'changes its table \(table.grow\)'),
    ('table.init', TABLE_OF_ONE, SCRIPT, bytes.fromhex('fc0c0000'), r'changes its table \(table.init\)'),
    ('table.copy', TABLE_OF_ONE, SCRIPT, bytes.fromhex('fc0e0000'), r'changes its table \(table.copy\)'),
    ('table.fill', TABLE_OF_ONE, SCRIPT, bytes.fromhex('fc110001'), r'changes its table \(table.fill\)'),
    ('the script putting functions in the table', TABLE_OF_ONE,
     SCRIPT + 'function addFunction(f){wasmTable.grow(1);wasmTable.set(n,f)}', None, 'the script changes the table'),
    ('an imported table', '(import "env" "t" (table 2 funcref))', SCRIPT.replace(TABLE, TABLE + ',"t":wasmTable'),
     None, r'imports its table \(env.t\)'),
    ('a second table', TABLE_OF_ONE + '(table $other 1 funcref)', SCRIPT, None, 'more than one table'),
    ('an instruction not known here', '', SCRIPT, bytes.fromhex('fd0c0000'), 'instruction 0xfd not known'),
]


class NeverPausing(unittest.TestCase):
    def setUp(self):
        if not shutil.which('wasm-as'):
            self.fail("no wasm-as (binaryen): tools/install-deps test installs it")
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)

    def assemble(self, functions, marked_as=None):
        """The module of IMPORTS, the functions and $Marker, its marker's four bytes replaced by marked_as."""
        text, module = os.path.join(self.work, 'm.wat'), os.path.join(self.work, 'm.wasm')
        with open(text, 'w') as f:
            f.write('(module' + IMPORTS + functions + MARKER + ')')
        subprocess.run(['wasm-as', '--all-features', '-g', text, '-o', module], check=True)
        with open(module, 'rb') as f:
            data = f.read()
        self.assertEqual(data.count(MARKED), 1)
        return data.replace(MARKED, MARKED[:6] + marked_as) if marked_as else data

    def test_cases(self):
        for what, functions, script, pausing, listed in CASES:
            with self.subTest(what):
                found_listed, found_pausing = never_pausing.never_pausing(script, self.assemble(functions))
                self.assertEqual(set(found_pausing), pausing)
                self.assertEqual(set(found_listed) - {'Marker'}, listed)

    def test_shapes_not_modelled_are_refused(self):
        for what, functions, script, marked_as, message in REFUSED:
            with self.subTest(what):
                with self.assertRaisesRegex(ValueError, message):
                    never_pausing.never_pausing(script, self.assemble(functions, marked_as))

    def test_a_module_without_names_is_refused(self):
        module = self.assemble('(func $Paint (param i32))')
        subprocess.run(['wasm-opt', '--all-features', '--strip-debug', os.path.join(self.work, 'm.wasm'), '-o',
                        os.path.join(self.work, 'bare.wasm')], check=True)
        with open(os.path.join(self.work, 'bare.wasm'), 'rb') as f:
            bare = f.read()
        self.assertNotEqual(bare, module)
        with self.assertRaisesRegex(ValueError, 'keeps no names'):
            never_pausing.never_pausing(SCRIPT, bare)

    def test_the_build_fails_on_a_refused_shape(self):
        # The build runs the tool as a command: a refused shape must end it with a failure and the reason.
        module = os.path.join(self.work, 'refused.wasm')
        script = os.path.join(self.work, 'refused.js')
        with open(module, 'wb') as f:
            f.write(self.assemble(''))
        with open(script, 'w') as f:
            f.write(SCRIPT.replace(',"d":_coil_log', ''))
        tool = os.path.join(os.path.dirname(never_pausing.__file__), 'never_pausing.py')
        run = subprocess.run([sys.executable, tool, script, module, os.path.join(self.work, 'list.txt')],
                             capture_output=True, text=True)
        self.assertNotEqual(run.returncode, 0)
        self.assertTrue(re.search("imports env.d, which the script's table of imports does not name", run.stderr),
                        run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, 'list.txt')))


if __name__ == '__main__':
    unittest.main()

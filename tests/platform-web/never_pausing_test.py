#!/usr/bin/python3
# The list of functions left as they are by Asyncify: small modules assembled with binaryen's wasm-as, each function
# expected to be found pausing or listed as never pausing. A pausing function wrongly listed would stop the program at
# "unreachable" when it waits; one wrongly kept off the list only costs bytes.
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'platform', 'web'))
import never_pausing  # noqa: E402

# Every module imports these; the script's table names them as an optimised link does, shortened.
IMPORTS = '''
 (type $v (func))
 (type $vi (func (param i32)))
 (type $iii (func (param i32 i32) (result i32)))
 (import "env" "a" (func $sleep))
 (import "env" "b" (func $invoke_vi (param i32 i32)))
 (import "env" "c" (func $wait_form (param i32)))
 (import "env" "d" (func $log (param i32)))
'''
SCRIPT = 'var asmLibraryArg={"a":_emscripten_sleep,"b":invoke_vi,"c":__asyncjs__coil_wait_form,"d":_coil_log};'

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


class NeverPausing(unittest.TestCase):
    def setUp(self):
        if not shutil.which('wasm-as'):
            self.skipTest("no wasm-as (binaryen): tools/install-deps web installs it")
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)

    def assemble(self, functions):
        text, module = os.path.join(self.work, 'm.wat'), os.path.join(self.work, 'm.wasm')
        with open(text, 'w') as f:
            f.write('(module' + IMPORTS + functions + ')')
        subprocess.run(['wasm-as', '-g', text, '-o', module], check=True)
        with open(module, 'rb') as f:
            return f.read()

    def test_cases(self):
        for what, functions, pausing, listed in CASES:
            with self.subTest(what):
                found_listed, found_pausing = never_pausing.never_pausing(SCRIPT, self.assemble(functions))
                self.assertEqual(set(found_pausing), pausing)
                self.assertEqual(set(found_listed), listed)

    def test_a_module_without_names_is_refused(self):
        module = self.assemble('(func $Paint (param i32))')
        subprocess.run(['wasm-opt', '--strip-debug', os.path.join(self.work, 'm.wasm'), '-o',
                        os.path.join(self.work, 'bare.wasm')], check=True)
        with open(os.path.join(self.work, 'bare.wasm'), 'rb') as f:
            bare = f.read()
        self.assertNotEqual(bare, module)
        with self.assertRaisesRegex(ValueError, 'keeps no names'):
            never_pausing.never_pausing(SCRIPT, bare)


if __name__ == '__main__':
    unittest.main()

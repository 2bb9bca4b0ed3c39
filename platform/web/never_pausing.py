#!/usr/bin/python3
"""Lists the functions of a linked program (its .js and .wasm, names kept, not yet made able to pause) that no pause can
have on the stack, one name a line, for Asyncify's remove-list.

Asyncify must assume that any call through a function pointer or a virtual method may pause, and so instruments about
half the program; that is a fifth of the module a phone downloads. Here a call through a pointer reaches only the
functions of its exact type in the table, and a call made inside a try (Emscripten's invoke_*) counts as such a call.
A function pauses if it can reach a pausing import through those calls. Every other function is listed; a name the
real link does not find is only a function left instrumented, never one wrongly left out.

A module or script of a shape this reading does not model fails the build rather than give a list that may be wrong:
an import the script's table of imports does not name, an invoke_* whose type is not the one its name says (a 64-bit
argument or result split in two for the script), a table that the module or the script can change, an instruction or
a section kind not known here.

usage: never_pausing.py program.js program.wasm list.txt
"""
import re
import sys

# What Emscripten's Asyncify takes as pausing (its default list; the programs add none of their own).
PAUSING_IMPORTS = ('emscripten_sleep', 'emscripten_wget', 'emscripten_wget_data', 'emscripten_idb_*',
                   'SDL_Delay', 'emscripten_scan_registers', 'emscripten_lazy_load_code', 'emscripten_fiber_swap',
                   'fd_sync', '__wasi_fd_sync', '_emval_await', '_dlopen_js', '__asyncjs__*')


class Reader:
    def __init__(self, data, at=0, end=None):
        self.data, self.at, self.end = data, at, len(data) if end is None else end

    def byte(self):
        b = self.data[self.at]
        self.at += 1
        return b

    def uleb(self):
        return self.leb(signed=False)

    def sleb(self):
        return self.leb(signed=True)

    def leb(self, signed):
        result = shift = 0
        while True:
            b = self.byte()
            result |= (b & 0x7f) << shift
            shift += 7
            if b < 0x80:
                return result - (1 << shift) if signed and b & 0x40 else result

    def name(self):
        n = self.uleb()
        self.at += n
        return self.data[self.at - n:self.at].decode('utf-8', 'replace')

    def skip(self, n):
        self.at += n


def value_types(r):
    return tuple(r.byte() for _ in range(r.uleb()))


# What each plain instruction takes from the operand stack and leaves on it.
EFFECTS = {0x01: (0, 0), 0x1a: (1, 0), 0x1b: (3, 1), 0x1c: (3, 1), 0x20: (0, 1), 0x21: (1, 0), 0x23: (0, 1),
           0x24: (1, 0), 0x25: (1, 1), 0x3f: (0, 1), 0x40: (1, 1), 0x42: (0, 1), 0x43: (0, 1),
           0x44: (0, 1), 0xd0: (0, 1), 0xd1: (1, 1), 0xd2: (0, 1)}
EFFECTS.update({op: (1, 1) for op in range(0x28, 0x36)})
EFFECTS.update({op: (2, 0) for op in range(0x36, 0x3f)})
for first, last, pops in ((0x45, 0x45, 1), (0x46, 0x4f, 2), (0x50, 0x50, 1), (0x51, 0x66, 2), (0x67, 0x69, 1),
                          (0x6a, 0x78, 2), (0x79, 0x7b, 1), (0x7c, 0x8a, 2), (0x8b, 0x91, 1), (0x92, 0x98, 2),
                          (0x99, 0x9f, 1), (0xa0, 0xa6, 2), (0xa7, 0xc4, 1)):
    EFFECTS.update({op: (pops, 1) for op in range(first, last + 1)})
# The instructions that put other functions in the table than its segments do: then a call through a pointer may reach
# any function of its type, which this reading does not follow.
TABLE_CHANGES = {0x26: 'table.set', (0xfc, 12): 'table.init', (0xfc, 14): 'table.copy', (0xfc, 15): 'table.grow',
                 (0xfc, 17): 'table.fill'}
# The other 0xfc instructions: saturating conversions, then the bulk memory ones, elem.drop and table.size.
BULK_EFFECTS = {8: (3, 0), 9: (0, 0), 10: (3, 0), 11: (3, 0), 13: (0, 0), 16: (0, 1)}
BULK_EFFECTS.update({sub: (1, 1) for sub in range(8)})
BULK_IMMEDIATES = {8: 2, 9: 1, 10: 2, 11: 1, 13: 1, 16: 1}
# The plain instructions' immediates: an index, a memory's alignment and offset, a byte, or a constant.
INDEX = {0x20, 0x21, 0x23, 0x24, 0x25, 0xd2}
MEMARG = set(range(0x28, 0x3f))
ONE_BYTE = {0x3f, 0x40, 0xd0}


def calls(body, types, signature):
    """What one function body calls: (callee, its first argument's constant or None) for a direct call, (None, type)
    for a call through the table. The operand stack is followed only to see which calls are given a constant, as
    Emscripten's invoke_* are for a call inside a try."""
    found = []
    r = body
    for _ in range(r.uleb()):  # the locals
        r.uleb()
        r.byte()
    stack, frames = [], [(0, 0)]  # each block: its stack height, its results

    def pop(n):
        base = frames[-1][0]
        taken = [None] * n
        for k in range(n - 1, -1, -1):
            taken[k] = stack.pop() if len(stack) > base else None
        return taken

    def block_results():
        b = r.data[r.at]
        if b == 0x40:
            r.skip(1)
            return 0
        if b in (0x7f, 0x7e, 0x7d, 0x7c, 0x7b, 0x70, 0x6f):
            r.skip(1)
            return 1
        params, results = types[r.sleb()]
        if params:
            raise ValueError('a block with parameters')
        return len(results)

    def unreachable():
        del stack[frames[-1][0]:]

    while r.at < r.end:
        op = r.byte()
        if op in TABLE_CHANGES:
            raise ValueError(f'the module changes its table ({TABLE_CHANGES[op]})')
        if op in EFFECTS:
            if op in INDEX:
                r.uleb()
            elif op in MEMARG:
                r.uleb()
                r.uleb()
            elif op in ONE_BYTE:
                r.byte()
            elif op == 0x42:
                r.sleb()
            elif op == 0x43:
                r.skip(4)
            elif op == 0x44:
                r.skip(8)
            elif op == 0x1c:
                value_types(r)
            pops, pushes = EFFECTS[op]
            pop(pops)
            stack.extend([None] * pushes)
        elif op == 0x22:  # local.tee leaves what it stores
            r.uleb()
        elif op == 0x41:
            stack.append(r.sleb())
        elif op == 0x00:
            unreachable()
        elif op in (0x02, 0x03):
            frames.append((len(stack), block_results()))
        elif op == 0x04:
            pop(1)
            frames.append((len(stack), block_results()))
        elif op == 0x05:
            del stack[frames[-1][0]:]
        elif op == 0x0b:
            height, results = frames.pop()
            del stack[height:]
            stack.extend([None] * results)
            if not frames:
                break
        elif op == 0x0c:
            r.uleb()
            unreachable()
        elif op == 0x0d:
            r.uleb()
            pop(1)
        elif op == 0x0e:
            for _ in range(r.uleb() + 1):
                r.uleb()
            unreachable()
        elif op == 0x0f:
            unreachable()
        elif op == 0x10:
            callee = r.uleb()
            params, results = signature[callee]
            args = pop(len(params))
            found.append((callee, args[0] if args else None))
            stack.extend([None] * len(results))
        elif op == 0x11:
            t = r.uleb()
            r.uleb()
            params, results = types[t]
            pop(len(params) + 1)
            found.append((None, t))
            stack.extend([None] * len(results))
        elif op == 0xfc:
            sub = r.uleb()
            if (op, sub) in TABLE_CHANGES:
                raise ValueError(f'the module changes its table ({TABLE_CHANGES[op, sub]})')
            if sub not in BULK_EFFECTS:
                raise ValueError(f'instruction 0xfc {sub} not known')
            for _ in range(BULK_IMMEDIATES.get(sub, 0)):
                r.uleb()
            pops, pushes = BULK_EFFECTS[sub]
            pop(pops)
            stack.extend([None] * pushes)
        else:
            raise ValueError(f'instruction 0x{op:02x} not known at byte {r.at - 1}')
    return found


def read_module(data):
    if data[:4] != b'\0asm':
        raise ValueError('not a WebAssembly module')
    types, funcs, imports, table, names, bodies = [], [], [], {}, {}, []
    r = Reader(data, 8)
    while r.at < len(data):
        section = r.byte()
        size = r.uleb()
        end = r.at + size
        s = Reader(data, r.at, end)
        if section == 1:
            for _ in range(s.uleb()):
                if s.byte() != 0x60:
                    raise ValueError('a type that is not a function type')
                types.append((value_types(s), value_types(s)))
        elif section == 2:
            for _ in range(s.uleb()):
                module, field, kind = s.name(), s.name(), s.byte()
                if kind == 0:
                    imports.append((module, field))
                    funcs.append(s.uleb())
                elif kind == 1:
                    # The script could fill it with functions of its own choosing.
                    raise ValueError(f'the module imports its table ({module}.{field})')
                elif kind == 2:
                    flags = s.byte()
                    s.uleb()
                    if flags & 1:
                        s.uleb()
                elif kind == 3:
                    s.skip(2)
                else:
                    raise ValueError(f'import kind {kind} not known')
        elif section == 3:
            funcs.extend(s.uleb() for _ in range(s.uleb()))
        elif section == 4:
            # Calls through a pointer are followed into the one table the segments fill.
            if s.uleb() > 1:
                raise ValueError('the module has more than one table')
        elif section == 9:
            for _ in range(s.uleb()):
                flags = s.uleb()
                if flags not in (0, 2):
                    raise ValueError(f'table segment kind {flags} not known')
                if flags == 2:
                    s.uleb()
                op = s.byte()  # the offset: a constant, then end
                if op != 0x41:
                    raise ValueError(f'table segment offset 0x{op:02x} not known')
                offset = s.sleb()
                if s.byte() != 0x0b:
                    raise ValueError('table segment offset longer than one instruction')
                if flags == 2:
                    s.byte()
                for k in range(s.uleb()):
                    table[offset + k] = s.uleb()
        elif section == 10:
            for _ in range(s.uleb()):
                n = s.uleb()
                bodies.append(Reader(data, s.at, s.at + n))
                s.skip(n)
        elif section == 0:
            if s.name() == 'name':
                while s.at < end:
                    kind, n = s.byte(), s.uleb()
                    if kind == 1:
                        sub = Reader(data, s.at, s.at + n)
                        for _ in range(sub.uleb()):
                            index = sub.uleb()
                            names[index] = sub.name()
                    s.skip(n)
        elif section > 13:
            raise ValueError(f'section {section} not known')
        r.at = end
    return types, funcs, imports, table, names, bodies


def pointer_targets(caller, defined):
    """Which functions the caller's calls through a pointer can reach, by what the C++ runtime is known to do:
    operator new calls only a handler std::set_new_handler gave it, std::terminate only one std::set_terminate gave it
    (or the runtime's own default), and the runtime's type matching calls only the methods of its type_info classes."""
    for prefix, setter in (('operator new', 'std::set_new_handler'), ('std::terminate', 'std::set_terminate')):
        if caller.startswith(prefix) and not any(name.startswith(setter) for name in defined):
            return lambda target: False
    if caller.startswith(('__dynamic_cast', '__cxa_can_catch', '__cxa_is_pointer_type', '__cxxabiv1::')):
        return lambda target: target.startswith('__cxxabiv1::')
    return lambda target: True


def wildcard(pattern):
    return re.compile('.*'.join(re.escape(part) for part in pattern.split('*')), re.DOTALL)


def object_entries(body):
    """The entries of a script's object literal that names each value by a plain name ({"a":_f,b:g}), or None when
    it holds anything else."""
    entries = {}
    for entry in body.split(','):
        found = re.fullmatch(r'\s*("?)([\w$]+)\1\s*:\s*([\w$]+)\s*', entry)
        if not found or found.group(2) in entries:
            return None
        entries[found.group(2)] = found.group(3)
    return entries


def import_names(script):
    """The script's name for each import the module asks of it, by the module's (module, field): the optimised link
    shortens the module's side. The script gives the module one table of imports under one or more module names."""
    tables = re.findall(r'\b(asmLibraryArg|wasmImports)\s*=\s*\{([^{}]*)\}', script)
    if len(tables) != 1:
        raise ValueError(f"the script's table of imports was found {len(tables)} times, not once")
    variable, body = tables[0]
    imported = object_entries(body)
    if imported is None:
        raise ValueError(f"the script's table of imports holds more than plain names: {body[:200]}")
    modules = [entries for entries in (object_entries(b) for b in re.findall(r'\binfo\s*=\s*\{([^{}]*)\}', script))
               if entries and set(entries.values()) == {variable}]
    if len(modules) != 1:
        raise ValueError(f"the script's modules of imports ({variable} by module name) were found {len(modules)} "
                         "times, not once")
    return {(module, field): name for module in modules[0] for field, name in imported.items()}


# An invoke_* name's letters for the types of a function's result and arguments.
INVOKE_TYPES = {'i': 0x7f, 'j': 0x7e, 'f': 0x7d, 'd': 0x7c}


def check_invoke(name, params, results):
    """An invoke_* is given the function's index, then its arguments, and returns its result: types the name spells
    (invoke_vii). One that the link split into 32-bit halves for the script has other types, and its calls reach the
    function through a stub of the module's own, neither of which is followed here."""
    letters = name[len('invoke_'):]
    expected = (0x7f,) + tuple(INVOKE_TYPES.get(c) for c in letters[1:]), \
        () if letters[:1] == 'v' else (INVOKE_TYPES.get(letters[:1]),)
    if not letters or (params, results) != expected:
        raise ValueError(f'{name} has a type its name does not spell (a 64-bit value split for the script?)')


def pausing_import(name):
    # The script names a C function with a leading underscore.
    return any(wildcard(p).fullmatch(n) for p in PAUSING_IMPORTS for n in (name, name[1:] if name[:1] == '_' else name))


def never_pausing(script, data):
    types, funcs, imports, table, names, bodies = read_module(data)
    by_import = import_names(script)
    if len(names) < len(funcs) // 2:
        raise ValueError('the module keeps no names (link it with --profiling-funcs)')
    if re.search(r'\b(?:wasmTable\.(?:set|grow)|addFunction)\b', script):
        raise ValueError('the script changes the table')
    legalised = sorted(name for name in names.values() if name.startswith(('legalimport$', 'legalfunc$')))
    if legalised:
        raise ValueError(f'the link split 64-bit values for the script: {", ".join(legalised[:5])}')
    signature = [types[t] for t in funcs]
    imported = []
    for module, field in imports:
        if (module, field) not in by_import:
            raise ValueError(f"the module imports {module}.{field}, which the script's table of imports does not name")
        imported.append(by_import[module, field])
    for i, name in enumerate(imported):
        if name.startswith('invoke_'):
            check_invoke(name, *signature[i])
    by_signature = {}
    for f in set(table.values()):
        by_signature.setdefault(signature[f], set()).add(f)
    invokes = {i: (signature[i][0][1:], signature[i][1]) for i, name in enumerate(imported)
               if name.startswith('invoke_')}
    defined = list(names.values())
    callers = {f: set() for f in range(len(funcs))}
    for k, body in enumerate(bodies):
        f = len(imports) + k
        through_pointer = pointer_targets(names.get(f, ''), defined)
        for callee, given in calls(body, types, signature):
            if callee in invokes and given in table:
                callers[table[given]].add(f)
                continue
            if callee is not None and callee not in invokes:
                callers[callee].add(f)
                continue
            for target in by_signature.get(types[given] if callee is None else invokes[callee], ()):
                if through_pointer(names.get(target, '')):
                    callers[target].add(f)
    pausing = {i for i, name in enumerate(imported) if pausing_import(name)}
    work = list(pausing)
    while work:
        for caller in callers[work.pop()]:
            if caller not in pausing:
                pausing.add(caller)
                work.append(caller)
    # Asyncify reads '*' in a name as a wildcard, and Emscripten reads '.', '#' and '?' as a space, '&' and ',': a name
    # that could match another function stays off the list. So does one the linker made unique with a number, since
    # which of the like-named functions keeps the bare name is the linker's choice.
    pausing_names = [names.get(f, '') for f in pausing]
    numbered = {name.rsplit('.', 1)[0] for name in names.values() if re.search(r'\.\d+$', name)}
    listed = []
    for f in range(len(imports), len(funcs)):
        name = names.get(f)
        if f in pausing or not name or name in numbered or re.search(r'[.#?\n]', name):
            continue
        if '*' in name and any(wildcard(name).fullmatch(p) for p in pausing_names):
            continue
        listed.append(name)
    return listed, [names.get(f, f'#{f}') for f in sorted(pausing) if f >= len(imports)]


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1]) as script, open(sys.argv[2], 'rb') as module:
        listed, pausing = never_pausing(script.read(), module.read())
    with open(sys.argv[3], 'w') as f:
        f.write(''.join(name + '\n' for name in listed))
    print(f'{sys.argv[2]}: {len(pausing)} functions may pause, {len(listed)} never do')


if __name__ == '__main__':
    main()

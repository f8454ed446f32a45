#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/<target>/, straight from the file layouts:
a few small, valid files per reader and a damaged one or two, for libFuzzer to start from."""
import shutil
import struct
from pathlib import Path

here = Path(__file__).parent / 'corpus'

def i32(v): return struct.pack('<i', v)
def u32(v): return struct.pack('<I', v)
def b(v): return bytes([1 if v else 0])
def s(text):
    data = text.encode('utf-8') if isinstance(text, str) else text
    return u32(len(data)) + data

# Two forms as every layout knows them: (name, title, url, fill action, linking, fields),
# a field being (type, name, value, options, value number, id).
FORMS = [
    ('Login', 'Sign in', 'http://127.0.0.1/login', 1, 0, [
        ('text', 'user', 'alice', [], -1, 'u'),
        ('password', 'pass', 'secret', [], -1, 'p'),
        ('select', 'country', 'Norway', ['Denmark', 'Norway'], 1, ''),
    ]),
    ('login', '', '', 2, 1, [('checkbox', 'remember', 'checked', [], -1, 'r')]),
    ('Kö 😀', 'Titel', 'file:///tmp/a.html', 0, 2, []),
]

def form_record(f, linking=True):
    out = s(f[0]) + s(f[1]) + s(f[2]) + i32(f[3])
    return out + (i32(f[4]) if linking else b'')

def field_group(fields):
    out = u32(len(fields))
    for t, n, v, options, number, _ in fields:
        out += s(t) + s(n) + s(v) + u32(len(options)) + b''.join(s(o) for o in options) + i32(number)
    return out

def tables(forms, linking=True):
    return u32(len(forms)) + b''.join(form_record(f, linking) for f in forms) + \
        b''.join(field_group(f[5]) for f in forms)

def plain(forms, ids=True):
    out = b'##Bramblequill: Save Forms##' + tables(forms)
    if ids:
        for f in forms:
            out += u32(len(f[5])) + b''.join(s(field[5]) for field in f[5])
    return out

def v10(forms):
    # 61 bytes, the length of a block that is skipped, the block, 24 bytes, then the 1.5 tables.
    return b'\0' * 61 + s(b'ignored block') + b'\0' * 24 + tables(forms, linking=False)

SEP = ' ||||||||'
def forms_text(forms):
    items = [str(len(forms))]
    for name, title, url, action, linking, fields in forms:
        items += [name, title, url, str(action), str(linking), str(len(fields))]
        for t, n, v, options, number, field_id in fields:
            items += [t, n, field_id, v, str(len(options))] + options + [str(number)]
    return ''.join(item + SEP for item in items).encode('utf-8')

def settings(protect_hash=b'', salts=(b'', b'', b''), verifier=b'', seeds=(0, 0, 0), splitter=180):
    out = b'Bramblequill settings.dat 4.5\0'
    out += i32(20) + i32(20) + i32(750) + i32(560) + i32(1) + i32(splitter)
    out += b(1) + b(0) + b(0) + b(1) + b(1) + b(1)
    out += i32(0) + i32(1) + i32(1) + i32(0) + i32(1)
    out += b(1) + b(0)
    out += s(protect_hash)
    out += b(1) + i32(0) + u32(5701638) + u32(4587526) + u32(5898246) + i32(1000) + i32(15) + i32(9)
    out += b(1) + b(1) + b(1) + i32(0) + b(1) + b(1)
    out += s(salts[0]) + s(salts[1]) + s(salts[2]) + s(verifier)
    out += i32(seeds[0]) + i32(seeds[1]) + i32(seeds[2])
    return out

seeds = {
    'bq_fuzz_forms_plain': {
        'two-forms.dat': plain(FORMS[:2]),
        'three-forms.dat': plain(FORMS),
        'without-ids.dat': plain(FORMS[:2], ids=False),
        'empty-list.dat': plain([]),
        'cut-off.dat': plain(FORMS)[:70],
    },
    'bq_fuzz_forms_text': {
        'three-forms.txt': forms_text(FORMS),
        'no-forms.txt': forms_text([]),
        'padded.txt': forms_text(FORMS[:1]) + b'   ',
        'cut-off.txt': forms_text(FORMS)[:60],
    },
    'bq_fuzz_forms_1_6': {
        'three-forms.dat': tables(FORMS),
        'no-fields.dat': tables([f[:5] + ([],) for f in FORMS]),
        'cut-off.dat': tables(FORMS)[:40],
    },
    'bq_fuzz_forms_1_5': {
        'three-forms.dat': tables(FORMS, linking=False),
        'one-form.dat': tables(FORMS[:1], linking=False),
        'cut-off.dat': tables(FORMS, linking=False)[:40],
    },
    'bq_fuzz_forms_1_0': {
        'three-forms.dat': v10(FORMS),
        'one-form.dat': v10(FORMS[:1]),
        'preamble-only.dat': b'\0' * 61 + u32(0) + b'\0' * 24,
    },
    'bq_fuzz_settings': {
        'default.dat': settings(),
        'encrypted.dat': settings(b'A' * 64, (b'1Ab2Cd', b'3Ef4Gh', b'5Ij6Kl'), b'B' * 64, (7, -8, 2**31 - 1)),
        'narrow-divider.dat': settings(splitter=5),
        'cut-off.dat': settings()[:80],
    },
    # The decryptor reads any bytes; whole blocks, a short tail and a zero byte.
    'bq_fuzz_decrypt': {
        'one-block.bin': bytes(range(32)),
        'two-blocks-and-tail.bin': bytes(range(64)) + b'tail',
        'forms-text.bin': forms_text(FORMS[:1]),
    },
    'bq_fuzz_csv_reader': {},
    'bq_fuzz_csv_import': {},
    'bq_fuzz_csv_update': {},
    'bq_fuzz_json_array': {
        'read-all.json': b'[[[0,[["u","user","text","alice",false,5,-1,[],true,0]]],[1,[]],[2,[]],[3,[]]]]',
        'run.json': b'[[[false,[[0,1,["p","pass","password","x\\u00e9\\ud83d\\ude00",false,1,-1,null,true,-1]]]],null]]',
        'traits.json': b'[[[[1,0],[0,-1]]]]',
        'escapes.json': b'["\\"\\\\\\/\\b\\f\\n\\r\\t\\ud800x", 2147483647, -2147483648, 1.5, 1e3, {}]',
    },
    'bq_fuzz_devtools_messages': {
        'reply.bin': b'{"id":1,"result":{"targetInfos":[{"targetId":"A","type":"page"}]}}\0',
        'error-and-event.bin': b'{"id":2,"error":{"code":-32000,"message":"No such session"},"sessionId":"session"}\0'
                               b'{"method":"Target.attachedToTarget","params":{"sessionId":"S"}}\0',
        'forgotten-and-cut.bin': b'{"id":3,"result":{}}\0{"id":1,"res',
        'not-json.bin': b'\0\0[1,2]\0{"id":"1"}\0',
    },
    'bq_fuzz_devtools_endpoint': {
        'version.bin': b'127.0.0.1:9222\0HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 84\r\n\r\n'
                       b'{"Browser":"Chrome","webSocketDebuggerUrl":"ws://127.0.0.1:9222/devtools/browser/a"}',
        'no-length.bin': b'[::1]:9222\0HTTP/1.1 200 OK\r\n\r\n{"webSocketDebuggerUrl":"ws://x/devtools/page/1"}',
        'not-found.bin': b'localhost:1\0HTTP/1.1 404 Not Found\r\nContent-Length: -5\r\n\r\n',
        'remote.bin': b'example.org:9222\0garbage',
    },
}

CSV = {
    'plain.csv': b'user,pass,country\r\nalice,secret,Norway\r\nbob,"a ""quoted"", value",2\r\n',
    'typed.csv': b'user==text,pass==password,country==select,remember==checkbox\r\nalice,x,2,1\r\n',
    'lf-only.csv': b'name,value\nuser,alice\npass,secret\n',
    'open-quote.csv': b'a,b\r\n"line one\r\nline two",x\r\n"never closed\r\n',
    'vertical.csv': b'user,alice\r\npass,"s,e""c"\r\ncountry,\r\n\r\nremember,0\r\n',
    'binary.csv': b'a,b\r\n\0x,y\r\n',
}
for target in ('bq_fuzz_csv_reader', 'bq_fuzz_csv_import', 'bq_fuzz_csv_update'):
    seeds[target] = dict(CSV)

if here.exists():
    shutil.rmtree(here)
for target, files in seeds.items():
    folder = here / target
    folder.mkdir(parents=True)
    for name, data in files.items():
        (folder / name).write_bytes(data)

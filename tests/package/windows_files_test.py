#!/usr/bin/python3
"""The Windows files as shipped, read as Windows reads them (Debian's pefile), where wine shows
nothing: each program of the zip carries its manifest (UTF-8, long paths, Windows 10 and 11; for
the editor's window per-monitor DPI awareness v2 and today's common controls), its version
information and the shipped icons, the subsystem it is started in (the editor a program of the
desktop, its console twin and carpng of the console), and no debug section nor symbol: those
are beside the build, in the file its .gnu_debuglink names, with the checksum it gives. The
installer is DPI-aware and carries its version too.

Usage: windows_files_test.py ZIP SETUP SYMBOLS_DIR ICONS_DIR VERSION"""

import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile
import zlib

import pefile

ZIP, SETUP, SYMBOLS, ICONS, VERSION = sys.argv[1:6]
del sys.argv[1:6]

# What each program is: its subsystem and the manifest's window settings it must have.
PROGRAMS = {
    'quardovin.exe': ('IMAGE_SUBSYSTEM_WINDOWS_GUI', True),
    'quardovin.com': ('IMAGE_SUBSYSTEM_WINDOWS_CUI', False),
    'carpng.exe': ('IMAGE_SUBSYSTEM_WINDOWS_CUI', False),
}
WINDOWS_10 = '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'
RT_MANIFEST = pefile.RESOURCE_TYPE['RT_MANIFEST']
RT_ICON = pefile.RESOURCE_TYPE['RT_ICON']
RT_GROUP_ICON = pefile.RESOURCE_TYPE['RT_GROUP_ICON']


def load(data):
    """A PE file with only its headers and resources read: pefile's whole parse of a program of
    a few megabytes takes long on a busy machine, and nothing else is looked at."""
    pe = pefile.PE(data=data, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']])
    return pe


def resources(pe, kind):
    """The data of every resource of a type, in the order of their ids."""
    found = []
    if not hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
        return found
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for named in entry.directory.entries:
            for language in named.directory.entries:
                data = language.data.struct
                found.append(pe.get_data(data.OffsetToData, data.Size))
    return found


def section_names(pe, data):
    """The sections' names, long ones ("/N") read from the COFF string table."""
    names = []
    table = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    for section in pe.sections:
        name = section.Name.rstrip(b'\0')
        if name.startswith(b'/'):
            offset = table + int(name[1:])
            name = data[offset:data.index(b'\0', offset)]
        names.append(name.decode())
    return names


def settings(manifest):
    """{tag without namespace: text} of the manifest's elements, and the supported systems."""
    root = ElementTree.fromstring(manifest)
    tags, systems = {}, []
    for element in root.iter():
        tag = element.tag.split('}')[-1]
        if tag == 'supportedOS':
            systems.append(element.get('Id'))
        elif tag == 'assemblyIdentity':
            tags.setdefault('assemblies', []).append(element.get('name'))
        else:
            tags[tag] = (element.text or '').strip()
    return tags, systems


class ShippedPrograms(unittest.TestCase):
    def setUp(self):
        with zipfile.ZipFile(ZIP) as archive:
            self.files = {name: archive.read(name) for name in PROGRAMS}

    def test_manifests(self):
        for name, (_, window) in PROGRAMS.items():
            with self.subTest(program=name):
                pe = load(self.files[name])
                manifests = resources(pe, RT_MANIFEST)
                self.assertEqual(len(manifests), 1)
                tags, systems = settings(manifests[0])
                self.assertEqual(tags.get('activeCodePage'), 'UTF-8')
                self.assertEqual(tags.get('longPathAware'), 'true')
                self.assertIn(WINDOWS_10, systems)
                if window:
                    self.assertEqual(tags.get('dpiAwareness', '').split(',')[0].strip(),
                                     'PerMonitorV2')
                    self.assertEqual(tags.get('dpiAware'), 'true/pm')
                    self.assertIn('Microsoft.Windows.Common-Controls', tags.get('assemblies', []))
                else:
                    self.assertNotIn('dpiAwareness', tags)

    def test_versions_icons_and_subsystems(self):
        shipped = set()
        for icon in os.listdir(ICONS):
            with open(os.path.join(ICONS, icon), 'rb') as file:
                shipped.add(file.read())
        for name, (subsystem, _) in PROGRAMS.items():
            with self.subTest(program=name):
                pe = load(self.files[name])
                self.assertEqual(pe.OPTIONAL_HEADER.Subsystem, pefile.SUBSYSTEM_TYPE[subsystem])
                strings = pe.FileInfo[0][0].StringTable[0].entries
                self.assertEqual(strings[b'OriginalFilename'].decode(), name)
                self.assertEqual(strings[b'ProductName'], b'Quardovin')
                self.assertEqual(strings[b'FileVersion'].decode(), VERSION)
                self.assertTrue(strings[b'FileDescription'])
                fixed = pe.VS_FIXEDFILEINFO[0]
                major, minor = (int(part) for part in VERSION.split('.')[:2])
                self.assertEqual((fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF),
                                 (major, minor))
                self.assertEqual(len(resources(pe, RT_GROUP_ICON)), 1)
                images = resources(pe, RT_ICON)
                self.assertEqual(len(images), 7)  # the shipped sides up to 256
                for image in images:
                    self.assertIn(image, shipped)

    def test_no_debug_sections_and_symbols_beside_the_build(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                data = self.files[name]
                pe = load(data)
                names = section_names(pe, data)
                self.assertEqual([n for n in names if n.startswith(('.debug', '.zdebug'))], [])
                self.assertEqual(pe.FILE_HEADER.NumberOfSymbols, 0)
                link = pe.sections[names.index('.gnu_debuglink')]
                body = link.get_data()[:link.Misc_VirtualSize]
                file_name = body[:body.index(b'\0')].decode()
                self.assertEqual(file_name, name + '.debug')
                crc, = struct.unpack('<I', body[(len(file_name) + 4) // 4 * 4:][:4])
                with open(os.path.join(SYMBOLS, file_name), 'rb') as symbols:
                    debug = symbols.read()
                self.assertEqual(zlib.crc32(debug), crc)
                debug_pe = pefile.PE(data=debug, fast_load=True)
                self.assertIn('.debug_info', section_names(debug_pe, debug))

    def test_the_installer_is_dpi_aware_and_versioned(self):
        with open(SETUP, 'rb') as file:
            pe = load(file.read())
        tags, systems = settings(resources(pe, RT_MANIFEST)[0])
        self.assertEqual(tags.get('dpiAware'), 'true')
        self.assertIn('PerMonitorV2', tags.get('dpiAwareness', ''))
        self.assertEqual(tags.get('longPathAware'), 'true')
        self.assertIn(WINDOWS_10, systems)
        strings = pe.FileInfo[0][0].StringTable[0].entries
        self.assertEqual(strings[b'ProductVersion'].decode(), VERSION)


if __name__ == '__main__':
    unittest.main(verbosity=2)

#!/usr/bin/python3
# Writes source.qsx again as four XML tools write it; the files are kept in
# the tree, so the tests need none of the tools. Run from this folder with
# Debian's python3-lxml and libxml2-utils installed.
import subprocess
import xml.dom.minidom
import xml.etree.ElementTree as ElementTree

import lxml.etree

with open("source.qsx", "rb") as f:
    source = f.read()

with open("lxml.qsx", "wb") as f:
    f.write(lxml.etree.tostring(lxml.etree.fromstring(source), xml_declaration=True, encoding="UTF-8"))
with open("xmllint.qsx", "wb") as f:
    f.write(subprocess.run(["xmllint", "source.qsx"], check=True, capture_output=True).stdout)
with open("xmllint_format.qsx", "wb") as f:
    f.write(subprocess.run(["xmllint", "--format", "source.qsx"], check=True, capture_output=True).stdout)
with open("minidom.qsx", "w", encoding="utf-8") as f:
    f.write(xml.dom.minidom.parseString(source).toxml())
with open("minidom_pretty.qsx", "w", encoding="utf-8") as f:
    f.write(xml.dom.minidom.parseString(source).toprettyxml())
ElementTree.ElementTree(ElementTree.fromstring(source)).write("elementtree.qsx", encoding="UTF-8", xml_declaration=True)

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TStpUnpackPage</name>
    <message>
        <source>Unpacking software</source>
        <translation>Software wird entpackt</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TUlkNumberFormatter</name>
    <message>
        <source>,</source>
        <comment>Thousands Separator</comment>
        <translation>,</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 バイト</translation>
    </message>
    <message>
        <source>%1 kilobytes</source>
        <translation>%1 キロバイト</translation>
    </message>
    <message>
        <source>%1 megabytes</source>
        <translation>%1 メガバイト</translation>
    </message>
    <message>
        <source>%1 gigabytes</source>
        <translation>%1 ギガバイト</translation>
    </message>
    <message>
        <source>%1 terabytes</source>
        <translation>%1 テラバイト</translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation>%1 バイト</translation>
    </message>
    <message>
        <source>%1 kilobyte</source>
        <translation>%1 キロバイト</translation>
    </message>
    <message>
        <source>%1 megabyte</source>
        <translation>%1 メガバイト</translation>
    </message>
    <message>
        <source>%1 gigabyte</source>
        <translation>%1 ギガバイト</translation>
    </message>
    <message>
        <source>%1 terabyte</source>
        <translation>%1 テラバイト</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TStpHandler</name>
    <message>
        <source>Unknown error code: (%1)</source>
        <translation>不明なエラーコードです: (%1)</translation>
    </message>
</context>
<context>
    <name>TStpInstRpmHandler</name>
    <message>
        <source>Could not locate rpm executable (%1).</source>
        <translation>rpm の実行ファイルが見つかりません (%1)。</translation>
    </message>
    <message>
        <source>Could not launch rpm executable (%1).</source>
        <translation>rpm の実行ファイルを起動できません (%1)。</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>セットアップ</translation>
    </message>
    <message>
        <source>In order to install this package, you need to have super user previlege.</source>
        <translation>このパッケージをインストールするには、スーパーユーザーの権限が必要です。</translation>
    </message>
</context>
<context>
    <name>TStpInstallAction</name>
    <message>
        <source>Install Software</source>
        <translation>ソフトウェアのインストール</translation>
    </message>
    <message>
        <source>Welcome to {product} {version} {variant} Setup</source>
        <translation>{product} {version} {variant} セットアップへようこそ</translation>
    </message>
</context>
<context>
    <name>TStpTmpPathPage</name>
    <message>
        <source>Please choose a directory for temporary files</source>
        <translation>一時ファイル用のディレクトリを選択してください</translation>
    </message>
    <message>
        <source>Setup needs to unpack some files to begin installing software. None of the common temporary areas on your system is writable or has enough space to unpack these files. These files will be removed from your system once the software has been installed. Please choose a directory that Setup can use to store temporary files.</source>
        <translation>ソフトウェアのインストールを始めるには、いくつかのファイルを展開する必要があります。システムの一般的な一時領域のうち、書き込みができ、これらのファイルを展開できるだけの空き容量があるものはありません。これらのファイルはソフトウェアのインストール後にシステムから削除されます。セットアップが一時ファイルの保存に使えるディレクトリを選択してください。</translation>
    </message>
    <message>
        <source>Temporary Directory:</source>
        <translation>一時ディレクトリ:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>参照...</translation>
    </message>
    <message>
        <source>Choose a directory</source>
        <translation>ディレクトリの選択</translation>
    </message>
    <message>
        <source>The path you have entered is writable and contains enough space to install {package}</source>
        <translation>入力したパスは書き込み可能で、{package} をインストールするのに十分な空き容量があります</translation>
    </message>
    <message>
        <source>The path you have entered is incomplete or cannot be created.</source>
        <translation>入力したパスは不完全か、作成できません。</translation>
    </message>
    <message>
        <source>The path you have entered exists but is located on a remote computer. {application} cannot be sure that it will work. click &apos;next&apos; only if you are sure that this path exists and that you can create files there.</source>
        <translation>入力したパスは存在しますが、リモートコンピュータ上にあります。{application} はこのパスが使えるかどうか確認できません。このパスが存在し、そこにファイルを作成できることが確かな場合にのみ「次へ」をクリックしてください。</translation>
    </message>
    <message>
        <source>The path you have entered is on a filesystem which does not have enough free space for {application} to unpack the files required to install {package}. The filesystem has %1 free kilobytes but %2 are required.</source>
        <translation>入力したパスのファイルシステムには、{application} が {package} のインストールに必要なファイルを展開するための空き容量がありません。空きは %1 キロバイトですが、%2 キロバイト必要です。</translation>
    </message>
</context>
<context>
    <name>TStpUnpackPage</name>
    <message>
        <source>Unpacking software </source>
        <translation>ソフトウェアを展開しています </translation>
    </message>
    <message>
        <source>Unpacking software</source>
        <translation>ソフトウェアを展開しています</translation>
    </message>
    <message>
        <source>There was an error unpacking the setup files to %1. Please verify that that path exists and is writable. You can click &apos;Back&apos; to specify a new path and try again.</source>
        <translation>セットアップファイルを %1 に展開中にエラーが発生しました。パスが存在し、書き込み可能であることを確認してください。「戻る」をクリックすると別のパスを指定してやり直せます。</translation>
    </message>
</context>
<context>
    <name>TStpListPage</name>
    <message>
        <source>Installing {product} {version} {variant}</source>
        <translation>{product} {version} {variant} をインストールしています</translation>
    </message>
    <message>
        <source>{product} Setup is preparing to install the following software. Please wait...</source>
        <translation>{product} セットアップは次のソフトウェアのインストールを準備しています。しばらくお待ちください...</translation>
    </message>
    <message>
        <source>items</source>
        <translation>項目</translation>
    </message>
    <message>
        <source>Preparing to install...</source>
        <translation>インストールの準備をしています...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Installing...</source>
        <translation>インストールしています...</translation>
    </message>
    <message>
        <source>Next &gt;</source>
        <translation>次へ &gt;</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message>
        <source>{product} is up to date.</source>
        <translation>{product} は最新の状態です。</translation>
    </message>
    <message>
        <source>{product} Setup has finished installing the following software.</source>
        <translation>{product} セットアップは次のソフトウェアのインストールを完了しました。</translation>
    </message>
</context>
<context>
    <name>TStpInstExeHandler</name>
    <message>
        <source>Could not locate instexe executable (%1).</source>
        <translation>instexe の実行ファイルが見つかりません (%1)。</translation>
    </message>
    <message>
        <source>Could not launch executable (%1).</source>
        <translation>実行ファイルを起動できません (%1)。</translation>
    </message>
</context>
<context>
    <name>TStpBrowsePage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>{product} {version} {variant} インストーラ</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>参照(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>変更(&amp;C)</translation>
    </message>
</context>
<context>
    <name>TStpRebootPage</name>
    <message>
        <source>Reboot Required </source>
        <translation>再起動が必要です</translation>
    </message>
    <message>
        <source>One of the setup components of {product} {version} needs to have the system rebooted in order to complete installation.</source>
        <translation>{product} {version} のセットアップコンポーネントの 1 つが、インストールを完了するためにシステムの再起動を必要としています。</translation>
    </message>
    <message>
        <source>Shutdown and re-start the system now.</source>
        <translation>今すぐシステムをシャットダウンして再起動する。</translation>
    </message>
    <message>
        <source>{product} setup needs to reboot the system to complete installation.</source>
        <translation>{product} のセットアップは、インストールを完了するためにシステムを再起動する必要があります。</translation>
    </message>
    <message>
        <source>The system was not restarted. Restart it yourself to complete the installation of {product}.</source>
        <translation>システムは再起動されませんでした。{product} のインストールを完了するには、システムをご自身で再起動してください。</translation>
    </message>
</context>
</TS>

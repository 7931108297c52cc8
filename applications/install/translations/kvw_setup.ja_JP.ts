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
    <message>
        <source>The path you have entered is on a file system mounted noexec. The installers cannot be started from a directory on a file system mounted noexec.</source>
        <translation>入力したパスは noexec でマウントされたファイルシステム上にあります。noexec でマウントされたファイルシステム上のディレクトリからはインストーラを起動できません。</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>セットアップ</translation>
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
    <message>
        <source>{product} Setup could not install all of the following software.</source>
        <translation>{product} セットアップは次のソフトウェアの一部をインストールできませんでした。</translation>
    </message>
    <message>
        <source>{product} Setup was stopped before it installed all of the following software.</source>
        <translation>{product} セットアップは次のソフトウェアをすべてインストールする前に停止されました。</translation>
    </message>
    <message>
        <source>Waiting for the programs left running to end: %1</source>
        <translation>実行中のまま残されたプログラムが終了するのを待っています: %1</translation>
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
    <name>TStpChildProcess</name>
    <message>
        <source>No program that may be started was found.</source>
        <translation>起動できるプログラムが見つかりません。</translation>
    </message>
    <message>
        <source>The program %1 cannot be started: %2.</source>
        <translation>プログラム %1 を起動できません: %2。</translation>
    </message>
    <message>
        <source>The directory %1 is on a file system mounted noexec.</source>
        <translation>ディレクトリ %1 は noexec でマウントされたファイルシステム上にあります。</translation>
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
<context>
    <name>TStpAgreementPage</name>
    <message>
        <source>License Agreement</source>
        <translation>使用許諾契約</translation>
    </message>
    <message>
        <source>Country or Region: </source>
        <translation>国または地域: </translation>
    </message>
    <message>
        <source>A condition of SETUP requires You scroll through the Corvane Software License Agreement (&quot;Agreement&quot;), and then select &quot;I ACCEPT&quot; to confirm your acceptance of, and agreement to be legally bound by, all terms of the Agreement.</source>
        <translation>セットアップを続行するには、Corvane ソフトウェア使用許諾契約 (以下「本契約」) を最後までスクロールしてお読みになり、「同意する」を選択して、本契約のすべての条項を承諾し、これに法的に拘束されることに同意してください。</translation>
    </message>
    <message>
        <source>In order to continue, setup requires that you indicate your agreement to the following terms and conditions</source>
        <translation>続行するには、次の条件に同意していただく必要があります</translation>
    </message>
    <message>
        <source>I accept the terms and conditions.</source>
        <translation>条件に同意します。</translation>
    </message>
    <message>
        <source>I reject the terms and conditions.</source>
        <translation>条件に同意しません。</translation>
    </message>
</context>
<context>
    <name>TStpComponentPage</name>
    <message>
        <source>Please choose components for {product} {version} {variant}</source>
        <translation>{product} {version} {variant} のコンポーネントを選択してください</translation>
    </message>
    <message>
        <source>Please choose which components you would like Setup to install</source>
        <translation>セットアップでインストールするコンポーネントを選択してください</translation>
    </message>
    <message>
        <source>Choose components from the list above.</source>
        <translation>上の一覧からコンポーネントを選択してください。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>TStpRequirementsPage</name>
    <message>
        <source>System Requirements for {product} {version} {variant}</source>
        <translation>{product} {version} {variant} のシステム要件</translation>
    </message>
    <message>
        <source>%1 bytes free</source>
        <translation>空き %1 バイト</translation>
    </message>
    <message>
        <source>%1 kilobytes free</source>
        <translation>空き %1 キロバイト</translation>
    </message>
    <message>
        <source>%1 megabytes free</source>
        <translation>空き %1 メガバイト</translation>
    </message>
    <message>
        <source>%1 gigabytes free</source>
        <translation>空き %1 ギガバイト</translation>
    </message>
    <message>
        <source>%1 terabytes free</source>
        <translation>空き %1 テラバイト</translation>
    </message>
    <message>
        <source>%1 byte free</source>
        <translation>空き %1 バイト</translation>
    </message>
    <message>
        <source>%1 kilobyte free</source>
        <translation>空き %1 キロバイト</translation>
    </message>
    <message>
        <source>%1 megabyte free</source>
        <translation>空き %1 メガバイト</translation>
    </message>
    <message>
        <source>%1 gigabyte free</source>
        <translation>空き %1 ギガバイト</translation>
    </message>
    <message>
        <source>%1 terabyte free</source>
        <translation>空き %1 テラバイト</translation>
    </message>
    <message>
        <source>The system meets the requirements for installing {product} {version} {variant}.</source>
        <translation>このシステムは {product} {version} {variant} のインストール要件を満たしています。</translation>
    </message>
    <message>
        <source>{product} {version} {variant} cannot be installed at this time because the following resources on this computer are not sufficient:</source>
        <translation>このコンピューターの次のリソースが不足しているため、現在 {product} {version} {variant} をインストールできません:</translation>
    </message>
    <message>
        <source>{install_peak} of disk space are required for installation of the software and there are no volumes on this system  that have enough free space available. </source>
        <translation>ソフトウェアのインストールには {install_peak} のディスク領域が必要ですが、このシステムには十分な空き領域のあるボリュームがありません。</translation>
    </message>
    <message>
        <source>{system_peak} of disk space are required on the system volume ( {system_volume_path} ) </source>
        <translation>システム ボリューム ( {system_volume_path} ) に {system_peak} のディスク領域が必要です。</translation>
    </message>
    <message>
        <source>{temp_peak} of disk space are required on the temporary volume ( {temp_volume_path} ) </source>
        <translation>一時ボリューム ( {temp_volume_path} ) に {temp_peak} のディスク領域が必要です。</translation>
    </message>
    <message>
        <source>If you free space now, this page will be updated to show the results. Note that due to rounding errors and other factors the installation system may require more disk space than requested here. You can continue the installation without addressing these requirements but the installation may fail as a result.</source>
        <translation>今すぐ空き領域を増やすと、このページが更新されて結果が表示されます。端数の処理などの理由により、インストール システムがここに示した以上のディスク領域を必要とする場合があります。これらの要件に対処せずにインストールを続行することもできますが、その場合はインストールが失敗する可能性があります。</translation>
    </message>
    <message>
        <source>System &amp; Temporary (%1)</source>
        <translation>システムと一時 (%1)</translation>
    </message>
    <message>
        <source>System (%1)</source>
        <translation>システム (%1)</translation>
    </message>
    <message>
        <source>Temporary (%1)</source>
        <translation>一時 (%1)</translation>
    </message>
</context>
<context>
    <name>TStpGravelleDocsIntroPage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>{product} {version} {variant} インストーラ</translation>
    </message>
    <message>
        <source>the {product} web site</source>
        <translation>{product} の Web サイト</translation>
    </message>
    <message>
        <source>documentation</source>
        <translation>ドキュメント</translation>
    </message>
    <message>
        <source>Welcome to the {product} installer.&lt;p&gt;This utility will guide you through the process of installing your documentation. If you choose to not install the documentation, you can read it directly off the CD, or access it from our website at:&lt;br&gt;&lt;b&gt;%1&lt;/b&gt;&lt;br&gt;For further details on these choices, please refer to the installation guide provided as a PDF on the %2 CD.&lt;p&gt;Click Next to install the {product}.</source>
        <translation>{product} のインストーラへようこそ。&lt;p&gt;このユーティリティは、ドキュメントのインストール手順をご案内します。ドキュメントをインストールしない場合は、CD から直接読むか、次の Web サイトで参照できます:&lt;br&gt;&lt;b&gt;%1&lt;/b&gt;&lt;br&gt;これらの方法の詳細については、%2 CD に PDF で収録されているインストールガイドを参照してください。&lt;p&gt;{product} をインストールするには [次へ] をクリックしてください。</translation>
    </message>
</context>
<context>
    <name>TStpGetDestinationPage</name>
    <message>
        <source>Select destination for {product} {version} {variant}</source>
        <translation>{product} {version} {variant} のインストール先の選択</translation>
    </message>
    <message>
        <source>Select the directory where you would like to install the {product} documentation.  You must have permission to write to this directory.</source>
        <translation>{product} のドキュメントをインストールするディレクトリを選択してください。このディレクトリへの書き込み権限が必要です。</translation>
    </message>
    <message>
        <source>Install the {product} {version} {variant} to:</source>
        <translation>{product} {version} {variant} のインストール先:</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>変更(&amp;C)</translation>
    </message>
    <message>
        <source>Select writable destination...</source>
        <translation>書き込み可能なインストール先を選択...</translation>
    </message>
    <message>
        <source>You do not have permission to write to %1</source>
        <translation>%1 への書き込み権限がありません</translation>
    </message>
    <message>
        <source>The path is on a filesystem which does not have enough free space to accommodate the documentation. The filesystem has %2 MB free; %3 MB are required.</source>
        <translation>このパスのファイルシステムには、ドキュメントを収めるだけの空き容量がありません。空き容量は %2 MB で、%3 MB が必要です。</translation>
    </message>
    <message>
        <source>The directory %1 is not empty.  Select Next if you would like to install to this destination anyway, or Change to choose an alternate destination.</source>
        <translation>ディレクトリ %1 は空ではありません。このままこのインストール先にインストールする場合は [次へ] を、別のインストール先を選ぶ場合は [変更] を選択してください。</translation>
    </message>
</context>
<context>
    <name>TStpGravelleDocsHandler</name>
    <message>
        <source>Copy failed: %1</source>
        <translation>コピーに失敗しました: %1</translation>
    </message>
    <message>
        <source>No destination was chosen for the documentation.</source>
        <translation>ドキュメントのインストール先が選択されていません。</translation>
    </message>
    <message>
        <source>The documentation directory %1 was not found.</source>
        <translation>ドキュメントのディレクトリ %1 が見つかりません。</translation>
    </message>
    <message>
        <source>The destination %1 lies inside the documentation directory %2.</source>
        <translation>インストール先 %1 はドキュメントのディレクトリ %2 の中にあります。</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>aborted

You may want to remove any files copied to %1.</source>
        <translation>中止しました

%1 にコピーされたファイルを削除する必要があるかもしれません。</translation>
    </message>
</context>
</TS>
